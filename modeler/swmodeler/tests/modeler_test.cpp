// The modeller from GetModeler, run with a factory that knows one test
// feature (a sketched block): progress codes, a new part per build, colours
// on features and bodies, a STEP file that the geometry kernel reads back,
// the done marker of ExportSat; the naming and body selection of records.
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "modeler/featbuild/KVXBaseFeature.h"
#include "modeler/featstore/KVXExtrudeData.h"
#include "modeler/swmodeler/KVXSWFeatureFactory.h"
#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSolidworksModeler.h"
#include "modeler/swmodeler/tests/sw_part.h"
#include "modeler/swmodeler/tests/test_modeler.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/testsupport.h"

using namespace swtest;

namespace {

// A block of 20 x 10 mm sketched on the record's plane z and extruded 5 mm:
// the record's name gives its place (x = 0.03 x the digit in the name).
class BlockFeature : public KVXBaseFeature {
 public:
  using KVXBaseFeature::KVXBaseFeature;
  bool InitializeData(const KVXBaseData* data) override {
    if (!KVXBaseFeature::InitializeData(data)) return false;
    m_record = *data;
    return true;
  }
  int DoFeature() override {
    const double x = 0.03 * (m_strName.back() - '0');
    ComPtr<sw::IFeature> made =
        Part::Extrude({Rectangle({x, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005, /*merge=*/false);
    if (!made) return -1;
    NameFeature(made.get(), &m_record, GetFeatureManager());
    return 1;
  }

 private:
  KVXBaseData m_record;
};

// A feature that finds the part gone: the connection's accessor raises.
class LostPartFeature : public KVXBaseFeature {
 public:
  using KVXBaseFeature::KVXBaseFeature;
  int DoFeature() override {
    KVXSWConnection::Instance().Reset();
    KVXSWConnection::Instance().GetModelDoc();
    return 1;
  }
};

// A feature whose SolidWorks call fails with an automation error.
class RaisingFeature : public KVXBaseFeature {
 public:
  using KVXBaseFeature::KVXBaseFeature;
  int DoFeature() override { throw platform::com::ComError(platform::com::E_FAIL); }
};

KVXBaseFeature* BlockFeatures(KVXDataType type, KVXBaseFeatureManager* manager) {
  if (type == KVX_EXTRUDE_BOSS) return new BlockFeature(manager);
  if (type == KVX_EXTRUDE_CUT) return new LostPartFeature(manager);
  if (type == KVX_REVOLVE_CUT) return new RaisingFeature(manager);
  return nullptr;
}

// The SolidWorks manager with the test's features in place of its own.
class BlockManager : public swtest::TestFeatureManager {
 public:
  BlockManager() : TestFeatureManager(BlockFeatures) {}
};

class BlockModeler : public swtest::TestModeler {
 public:
  BlockModeler() : TestModeler(BlockFeatures) {}
};

std::vector<std::pair<unsigned, std::string>> g_progress;
void OnProgress(unsigned code, std::string text) { g_progress.emplace_back(code, std::move(text)); }

// A Windows path in the temporary folder.
std::wstring Win(const kvxtest::TempDir& folder, const std::string& name) {
  return platform::base::fromHostPath(folder.str() + "/" + name);
}

KVXBaseData Record(const char* name, KVXDataType type, KVXColor color = {}) {
  KVXBaseData record;
  record.m_strName = name;
  record.m_nDataType = type;
  record.m_color = color;
  record.m_bColor = color.IsValid();
  return record;
}

class Modeler : public Part {
 protected:
  void SetUp() override {
    g_progress.clear();
    // The modeller opens its own part.
  }
  void TearDown() override { connection().Reset(); }

  // Runs a model of the records with the feature table and body colours.
  static bool Build(KVXModeler& modeler, std::vector<KVXBaseData>& records, const KVXFeatureTable& table,
                    std::vector<KVXColor> colors, bool exportColor) {
    static KVXProgressCallback callback = &OnProgress;
    modeler.SetCallBack(&callback);
    std::vector<KVXBaseData*> pointers;
    for (auto& r : records) pointers.push_back(&r);
    std::vector<KVXFace*> faces;
    std::vector<KVXColor> faceColors;
    if (!modeler.InitializeData(pointers, table, colors, exportColor, faces, faceColors, nullptr)) return false;
    return modeler.DoCreate();
  }

  static int OpenDocuments() { return static_cast<int>(sw::running()->documents().size()); }
};

TEST_F(Modeler, GetModelerWithItsOwnFactoryBuildsAnEmptyPart) {
  // The extrude refuses a plain record (it is announced, then left out) and
  // no class takes type 3: no feature is left, yet a part is opened and the
  // build succeeds.
  KVXModeler* modeler = GetModeler();
  ASSERT_NE(modeler, nullptr);
  std::vector<KVXBaseData> records = {Record("Boss-Extrude1", KVX_EXTRUDE_BOSS), Record("Other", KVX_EXTRUDE_VARIANT)};
  const int before = OpenDocuments();
  EXPECT_TRUE(Build(*modeler, records, {}, {}, false));
  const std::vector<std::pair<unsigned, std::string>> expected = {{0, "Boss-Extrude1"}, {1, "InitilizeDone"}};
  EXPECT_EQ(g_progress, expected);
  EXPECT_EQ(OpenDocuments(), before + 1);
  EXPECT_EQ(connection().GetStatus(), KVXSW_NOT_READY);  // reset after the build
  delete modeler;
}

TEST_F(Modeler, BuildsColoursAndWritesAStepFileTheKernelReadsBack) {
  kvxtest::TempDir folder;
  BlockModeler modeler;
  std::vector<KVXBaseData> records = {Record("Block1", KVX_EXTRUDE_BOSS, KVXColor(255, 0, 128)),
                                      Record("Block2", KVX_EXTRUDE_BOSS)};
  const KVXFeatureTable table = {{"Block1"}, {"Block2"}};
  ASSERT_TRUE(Build(modeler, records, table, {KVXColor(0, 255, 0), KVXColor(0, 0, 255)}, true));

  const std::vector<std::pair<unsigned, std::string>> expected = {
      {0, "Block1"}, {0, "Block2"}, {1, "InitilizeDone"}, {2, "Block1"}, {4, "Block1"}, {2, "Block2"}, {4, "Block2"}};
  EXPECT_EQ(g_progress, expected);

  // The features carry the records' names; the coloured record's feature
  // and each body got their colours.
  const nlohmann::json part = PartState();
  std::vector<double> block1Material, body1, body2;
  for (const auto& f : part["features"])
    if (f["name"] == "Block1" && f.contains("material")) block1Material = f["material"].get<std::vector<double>>();
  ASSERT_EQ(part["bodies"].size(), 2u);
  for (const auto& b : part["bodies"]) {
    if (b["name"] == "Block1") body1 = b["material"].get<std::vector<double>>();
    if (b["name"] == "Block2") body2 = b["material"].get<std::vector<double>>();
  }
  ASSERT_EQ(block1Material.size(), 9u);
  EXPECT_DOUBLE_EQ(block1Material[0], 1.0);
  EXPECT_DOUBLE_EQ(block1Material[2], 128 / 255.0);
  EXPECT_DOUBLE_EQ(block1Material[6], 0.31);
  ASSERT_EQ(body1.size(), 9u);
  ASSERT_EQ(body2.size(), 9u);
  EXPECT_EQ(std::vector<double>(body1.begin(), body1.begin() + 3), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(std::vector<double>(body2.begin(), body2.begin() + 3), (std::vector<double>{0, 0, 1}));

  // Written, closed, and read back by the kernel: two blocks of 1 cm3.
  const int open = OpenDocuments();
  const std::wstring step = Win(folder, "block.step");
  ASSERT_TRUE(modeler.ExportStep(platform::base::wideToGbk(step).c_str()));
  EXPECT_EQ(OpenDocuments(), open - 1);
  STEPControl_Reader reader;
  ASSERT_EQ(reader.ReadFile(platform::base::toHostPath(step).c_str()), IFSelect_RetDone);
  ASSERT_GT(reader.TransferRoots(), 0);
  const TopoDS_Shape shape = reader.OneShape();
  int solids = 0;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) ++solids;
  EXPECT_EQ(solids, 2);
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  EXPECT_NEAR(props.Mass(), 2 * 0.02 * 0.01 * 0.005, 1e-12);
}

TEST_F(Modeler, ExportsReportWhatTheyCouldNotWrite) {
  kvxtest::TempDir folder;
  struct Case {
    const char* name;
    bool sat;
    const char* feature;      // the record's name
    std::wstring target;
    bool result;
    bool markerWritten;
  };
  const std::wstring missing = Win(folder, "missing/deeper/out");
  const Case cases[] = {
      {"step into a missing folder", false, "Block1", missing + L".step", false, false},
      // Every part built gets its marker, not only the springs.
      {"sat of a part without Sweep1", true, "Block1", Win(folder, "built.Yes"), true, true},
      {"sat of a part without a body", true, "Empty1", Win(folder, "empty.Yes"), true, true},
      // A build whose feature failed is not done: a batch builds it again.
      {"sat of a build whose feature failed", true, "Raise1", Win(folder, "undone-failed.Yes"), false, false},
      {"sat with an assembly active", true, "Block1", Win(folder, "undone.Yes"), false, false},
      {"sat of a done part", true, "Sweep1", Win(folder, "done.Yes"), true, true},
      {"sat marker into a missing folder", true, "Sweep1", missing + L".Yes", false, false},
  };
  KVXSWFeatureManager::SetUndoneLogPath(Win(folder, "undone.log"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockModeler modeler;
    // The feature's digit places the block; "Sweep1" ends in 1 too.
    // "Empty1" is a record whose feature makes nothing; "Raise1" a block
    // followed by a feature whose SolidWorks call fails.
    const std::string feature = c.feature;
    std::vector<KVXBaseData> records;
    if (feature == "Empty1") {
      records = {Record("Empty1", KVX_DATA_NONE)};
    } else if (feature == "Raise1") {
      records = {Record("Block1", KVX_EXTRUDE_BOSS), Record("Raise1", KVX_REVOLVE_CUT)};
    } else {
      records = {Record(c.feature, KVX_EXTRUDE_BOSS)};
    }
    ASSERT_TRUE(Build(modeler, records, {}, {}, false));
    if (std::wstring(c.target).find(L"undone.Yes") != std::wstring::npos)
      sw::running()->newDocument(sw::kDocAssembly, L"Other");
    const int open = OpenDocuments();
    const std::string target = platform::base::wideToGbk(c.target);
    const bool result = c.sat ? modeler.ExportSat(target.c_str(), 7, -3) : modeler.ExportStep(target.c_str());
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(OpenDocuments(), open - 1);  // closed in every case
    EXPECT_EQ(platform::base::fileExists(c.target), c.markerWritten);
  }
  std::string log;
  ASSERT_TRUE(platform::base::readFile(Win(folder, "undone.log"), log));
  for (const char* undone : {"undone.Yes\n", "undone-failed.Yes\n"})
    EXPECT_NE(log.find(undone), std::string::npos) << undone;
  KVXSWFeatureManager::SetUndoneLogPath({});
}

TEST_F(Modeler, ExportsWithoutAnActiveDocumentReportFalse) {
  BlockModeler modeler;
  std::vector<KVXBaseData> records = {Record("Block1", KVX_EXTRUDE_BOSS)};
  ASSERT_TRUE(Build(modeler, records, {}, {}, false));
  kvxtest::TempDir folder;
  const std::string step = platform::base::wideToGbk(Win(folder, "a.step"));
  EXPECT_TRUE(modeler.ExportStep(step.c_str()));
  // Each export closes the active document; once none is left, nothing is
  // active.
  for (int i = 0; i < 100 && !sw::running()->documents().empty(); ++i) modeler.ExportStep(step.c_str());
  ASSERT_TRUE(sw::running()->documents().empty());
  EXPECT_FALSE(modeler.ExportStep(step.c_str()));
  EXPECT_FALSE(modeler.ExportSat(step.c_str(), 0, 0));
}

TEST_F(Modeler, AFeatureWhoseSolidWorksCallFailsFailsAloneAndTheBuildGoesOn) {
  // The failing feature between two blocks: the progress codes of all three
  // are sent, the failing one's with its failure (code 3), the second block
  // is still built and the part is written.
  kvxtest::TempDir folder;
  BlockModeler modeler;
  std::vector<KVXBaseData> records = {Record("Block1", KVX_EXTRUDE_BOSS), Record("Raise", KVX_REVOLVE_CUT),
                                      Record("Block2", KVX_EXTRUDE_BOSS)};
  bool built = false;
  EXPECT_NO_THROW(built = Build(modeler, records, {}, {}, false));
  EXPECT_TRUE(built);
  const std::vector<std::pair<unsigned, std::string>> expected = {
      {0, "Block1"}, {0, "Raise"}, {0, "Block2"}, {1, "InitilizeDone"}, {2, "Block1"}, {4, "Block1"},
      {2, "Raise"},  {3, "Raise"}, {4, "Raise"}, {2, "Block2"}, {4, "Block2"}};
  EXPECT_EQ(g_progress, expected);
  EXPECT_EQ(PartState()["bodies"].size(), 2u);
  const std::wstring step = Win(folder, "partial.step");
  EXPECT_TRUE(modeler.ExportStep(platform::base::wideToGbk(step).c_str()));
  EXPECT_TRUE(platform::base::fileExists(step));
}

TEST_F(Modeler, APartLostDuringTheBuildIsAFailedBuild) {
  BlockModeler modeler;
  std::vector<KVXBaseData> records = {Record("Lost", KVX_EXTRUDE_CUT), Record("Block1", KVX_EXTRUDE_BOSS)};
  bool built = true;
  EXPECT_NO_THROW(built = Build(modeler, records, {}, {}, true));
  EXPECT_FALSE(built);
  EXPECT_EQ(connection().GetStatus(), KVXSW_NOT_READY);
}

TEST_F(Modeler, RegisteredFeatureColoursAreApplied) {
  BlockManager manager;
  ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
  ComPtr<sw::IFeature> block = Extrude({Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005);
  ASSERT_TRUE(block);
  manager.AddFeatureColor(block.get(), KVXColor(10, 20, 30));
  EXPECT_TRUE(manager.ApplyFeatureColors());
  EXPECT_EQ(FeatureState(LastFeatureName())["material"][0], 10 / 255.0);
}

// ---- record bodies and naming ----

class Records : public Part {};

TEST_F(Records, NamingRenamesAndRegistersTheColourOfColouredRecordsOnly) {
  BlockManager manager;
  struct Case {
    const char* name;
    KVXColor color;
    KVXBaseFeatureManager* manager;
    size_t registered;
  };
  struct OtherManager : KVXBaseFeatureManager {
    bool ExportStep(const char*) override { return false; }
    bool ExportSat(const char*, int, int) override { return false; }
  } other;
  const Case cases[] = {
      {"Coloured", KVXColor(1, 2, 3), &manager, 1},
      {"Plain", KVXColor(), &manager, 1},
      {"OtherManager", KVXColor(4, 5, 6), &other, 1},
  };
  int x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<sw::IFeature> made = Extrude({Rectangle({0.03 * x++, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005);
    ASSERT_TRUE(made);
    const KVXBaseData record = Record(c.name, KVX_EXTRUDE_BOSS, c.color);
    EXPECT_EQ(NameFeature(made.get(), &record, c.manager), 0);
    EXPECT_EQ(LastFeatureName(), c.name);
    EXPECT_EQ(manager.ColoredFeatures().size(), c.registered);
  }
  ASSERT_EQ(manager.FeatureColors().size(), 1u);
  EXPECT_EQ(manager.FeatureColors()[0].m_b, 3);
  const KVXBaseData record = Record("Nameless", KVX_EXTRUDE_BOSS);
  EXPECT_EQ(NameFeature(nullptr, &record, &manager), 1);
  EXPECT_EQ(NameFeature(manager.ColoredFeatures()[0].get(), nullptr, &manager), 1);
  EXPECT_EQ(NameFeature(manager.ColoredFeatures()[0].get(), &record, nullptr), 1);
  EXPECT_EQ(LastFeatureName(), "OtherManager");
}

TEST_F(Records, SelectRecordBodiesSelectsTheRowsBodies) {
  BlockManager manager;
  // Three separate bodies; the table groups Left and Right into rows.
  Rename(Extrude({Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005, false), L"Left");
  Rename(Extrude({Rectangle({0.03, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005, false), L"Right");
  Rename(Extrude({Rectangle({0.06, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005, false), L"Loose");
  std::vector<KVXBaseData*> none;
  std::vector<KVXColor> colors;
  std::vector<KVXFace*> faces;
  bool flag = false;
  ASSERT_TRUE(manager.InitializeData(none, {{"Left"}, {"Right"}}, colors, flag, faces, colors, nullptr));

  const KVXBaseData left = Record("Left", KVX_EXTRUDE_BOSS);
  EXPECT_EQ(SelectRecordBodies(&left, &manager, 8), 0);
  EXPECT_EQ(SelectedCount(8), 1);
  document()->ClearSelection2(VARIANT_TRUE);
  // A name in no row: every row's bodies.
  const KVXBaseData unknown = Record("Unknown", KVX_EXTRUDE_BOSS);
  EXPECT_EQ(SelectRecordBodies(&unknown, &manager, 8), 0);
  EXPECT_EQ(SelectedCount(8), 2);
  document()->ClearSelection2(VARIANT_TRUE);

  struct OtherManager : KVXBaseFeatureManager {
    bool ExportStep(const char*) override { return false; }
    bool ExportSat(const char*, int, int) override { return false; }
  } other;
  EXPECT_EQ(SelectRecordBodies(&left, &other, 8), KVXSW_BODIES_NOT_FOUND);
  EXPECT_EQ(SelectedCount(-1), 0);
}

}  // namespace
