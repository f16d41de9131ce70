// Gears, racks and the cylindrical involute spline built on the simulated
// SolidWorks: each step of the special models with the exact calls it makes,
// the steps that must stop before any call, and whole model files run
// through the modeller, whose solids must agree with the design values and
// whose STEP files the geometry kernel reads back.
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <STEPControl_Reader.hxx>
#include <TopoDS_Shape.hxx>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modeler/featbuild/KVXBaseFeatures.h"
#include "modeler/featstore/KVXCirPatternData.h"
#include "modeler/featstore/KVXExtrudeData.h"
#include "modeler/featstore/KVXFilletData.h"
#include "modeler/featstore/KVXLPatternData.h"
#include "modeler/featstore/KVXSweepData.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "modeler/swmodeler/KVXSWCylInvSplnsFeature.h"
#include "modeler/swmodeler/KVXSWFeatureFactory.h"
#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "modeler/swmodeler/KVXSWGearFeature.h"
#include "modeler/swmodeler/KVXSolidworksModeler.h"
#include "modeler/swmodeler/tests/sw_part.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/testsupport.h"

using namespace swtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string DataPath(const std::string& name) {
  return platform::base::fromHostPathA(kvxtest::sourcePath("modeler/swmodeler/tests/data/" + name));
}

// An ordinary feature as the model builder's features behave in a special
// model: it keeps its record and hands it to the special model.
template <class Record>
class HandOver : public KVXBaseFeature {
 public:
  using KVXBaseFeature::KVXBaseFeature;
  bool InitializeData(const KVXBaseData* data) override {
    return KVXBaseFeature::InitializeData(data) && CopyRecord(data, m_record);
  }
  int DoFeature() override {
    KVXBaseSpecialFeature* special = GetFeatureManager()->GetSpecialModel();
    return special != nullptr ? special->DoSpecialModel(&m_record) : 0;
  }

 private:
  Record m_record;
};

// The linear pattern keeps its record where the rack looks up the spacing.
class HandOverLinePattern : public KVXBaseLinePatternFeature {
 public:
  using KVXBaseLinePatternFeature::KVXBaseLinePatternFeature;
  int DoFeature() override {
    KVXBaseSpecialFeature* special = GetFeatureManager()->GetSpecialModel();
    return special != nullptr ? special->DoSpecialModel(&m_linePatternData) : 0;
  }
};

// The SolidWorks factory, with hand-over features for the record kinds whose
// feature classes it does not have.
class HandOverFactory : public KVXSWFeatureFactory {
 public:
  KVXBaseFeature* GetFeature(KVXDataType type, KVXBaseFeatureManager* manager) override {
    if (KVXBaseFeature* feature = KVXSWFeatureFactory::GetFeature(type, manager)) return feature;
    KVXBaseFeature* feature = nullptr;
    switch (type) {
      case KVX_EXTRUDE_BOSS:
      case KVX_EXTRUDE_CUT:
        feature = new HandOver<KVXExtrudeData>(manager);
        break;
      case KVX_SWEEP_BOSS:
      case KVX_SWEEP_CUT:
        feature = new HandOver<KVXSweepData>(manager);
        break;
      case KVX_FILLET:
        feature = new HandOver<KVXFilletData>(manager);
        break;
      case KVX_CIRCULAR_PATTERN:
        feature = new HandOver<KVXCirPatternData>(manager);
        break;
      case KVX_LINEAR_PATTERN:
        feature = new HandOverLinePattern(manager);
        break;
      default:
        return nullptr;
    }
    if (type == KVX_EXTRUDE_CUT || type == KVX_SWEEP_CUT) feature->SetFeatureResultType(KVXBaseFeature::eResultRemove);
    return feature;
  }
};

class HandOverManager : public KVXSWFeatureManager {
 public:
  HandOverManager() {
    delete m_pFactory;
    m_pFactory = new HandOverFactory;
  }
};

class HandOverModeler : public KVXSolidworksModeler {
 public:
  HandOverModeler() {
    delete m_pManager;
    m_pManager = new HandOverManager;
  }
};

using Progress = std::vector<std::pair<unsigned, std::string>>;
Progress g_progress;
void OnProgress(unsigned code, std::string text) { g_progress.emplace_back(code, std::move(text)); }

// The calls made since `from` whose member is one of the listed ones
// (without their arguments when `withArgs` is false).
std::vector<std::string> CallsSince(size_t from, const std::vector<std::string>& members, bool withArgs = true) {
  std::vector<std::string> out;
  const std::vector<std::string> calls = sw::running()->calls();
  for (size_t i = from; i < calls.size(); ++i) {
    const std::string member = calls[i].substr(0, calls[i].find('('));
    for (const std::string& m : members)
      if (member == m) out.push_back(withArgs ? calls[i] : member);
  }
  return out;
}
size_t CallCount() { return sw::running()->calls().size(); }

// The logged arguments of each call of the member since `from` (an empty
// object when the call logs none).
std::vector<nlohmann::json> ArgsSince(size_t from, const std::string& member) {
  std::vector<nlohmann::json> out;
  for (const std::string& call : CallsSince(from, {member})) {
    const std::string args = call.substr(member.size() + 1, call.size() - member.size() - 2);
    out.push_back(args.empty() ? nlohmann::json::object() : nlohmann::json::parse(args, nullptr, false));
  }
  return out;
}

// The next call of the member fails (the simulation counts each member's
// calls over the whole program).
void FailNext(const std::string& member) {
  unsigned made = 0;
  for (const std::string& call : sw::running()->calls())
    if (call.compare(0, member.size() + 1, member + "(") == 0) ++made;
  sw::running()->failCall(member, made + 1);
}

// The creation calls of the special-model steps, and the toggle before a
// pattern.
const std::vector<std::string> kStepCalls = {
    "FeatureManager.FeatureExtrusion",      "FeatureManager.InsertCutSwept",
    "FeatureManager.InsertProtrusionSwept", "FeatureManager.FeatureFillet",
    "FeatureManager.FeatureCircularPattern", "FeatureManager.FeatureLinearPattern",
    "Extension.SetUserPreferenceToggle",    "ModelDoc.InsertHelix"};

struct Solid {
  double volume = 0;
  double box[6] = {0, 0, 0, 0, 0, 0};  // xmin, ymin, zmin, xmax, ymax, zmax
};

Solid Measure(const TopoDS_Shape& shape) {
  Solid solid;
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  solid.volume = props.Mass();
  Bnd_Box box;
  BRepBndLib::AddOptimal(shape, box, false, false);
  box.Get(solid.box[0], solid.box[1], solid.box[2], solid.box[3], solid.box[4], solid.box[5]);
  return solid;
}

// The volume of the active part's solids as SolidWorks reports it.
double PartVolume() {
  ComPtr<sw::IModelDocExtension> extension = KVXSWConnection::Instance().GetExtension();
  if (!extension) return -1;
  int32_t status = -1;
  platform::com::Variant values;
  extension->GetMassProperties(0, &status, values.put());
  if (status != 0 || VariantDoubleCount(values) < 4) return 0;
  double v[4];
  VariantToDoubles(v, 4, values);
  return v[3];
}

// A model file read by featstore and built by the modeller. The document
// stays alive for the records' sake until the build has run.
struct ModelRun {
  std::unique_ptr<KVXXMLOperation> document = std::make_unique<KVXXMLOperation>();
  HandOverModeler modeler;
  KVXProgressCallback callback = &OnProgress;
  size_t firstCall = 0;

  bool Build(const std::string& file) {
    g_progress.clear();
    if (!document->ReadXML(DataPath(file))) return false;
    modeler.SetCallBack(&callback);
    firstCall = CallCount();
    std::vector<KVXBaseData*> records = document->m_records;
    if (!modeler.InitializeData(records, document->m_featureTable, document->m_groupColors, document->m_bColor,
                                document->m_faces, document->m_faceColors, document->m_pSpecialModel))
      return false;
    return modeler.DoCreate();
  }
};

// ---- the steps, one part per test ----

class GearStep : public Part {
 protected:
  // A spur gear of 20 teeth as featstore builds it from the fixture.
  static KVXGearData SpurRecord() {
    KVXXMLOperation document;
    EXPECT_TRUE(document.ReadXML(DataPath("spur_gear_20.xml")));
    const auto* gear = dynamic_cast<const KVXGearData*>(document.m_pSpecialModel);
    EXPECT_NE(gear, nullptr);
    return gear != nullptr ? *gear : KVXGearData();
  }
};

KVXCirPatternData PatternRecord(const char* name, std::vector<std::string> features) {
  KVXCirPatternData record;
  record.m_strName = name;
  record.m_nDataType = KVX_CIRCULAR_PATTERN;
  record.m_vecFeatureNames = std::move(features);
  return record;
}

template <class Record>
Record Named(const char* name, KVXDataType type) {
  Record record;
  record.m_strName = name;
  record.m_nDataType = type;
  return record;
}

TEST_F(GearStep, RecordsThatAreNoStepReturnBeforeAnyCall) {
  // The gear alone in a manager that has no ordinary features.
  HandOverManager manager;
  KVXGearData gear = SpurRecord();
  gear.m_featureNames.push_back("Loft1");
  KVXSWGearFeature feature(&manager);
  ASSERT_TRUE(feature.InitializeData(&gear));

  struct Case {
    const char* what;
    KVXBaseData* record;
    int expected;
  };
  auto foreign = Named<KVXExtrudeData>("Hub1", KVX_EXTRUDE_BOSS);
  auto fillet = Named<KVXFilletData>("Round1", KVX_FILLET);
  auto loft = Named<KVXBaseData>("Loft1", KVX_LOFT_CUT);
  gear.m_featureNames.push_back("Round1");
  KVXSWGearFeature withFillet(&manager);
  ASSERT_TRUE(withFillet.InitializeData(&gear));
  const Case cases[] = {
      {"a null record", nullptr, 0},
      {"a record of no sub-feature", &foreign, -1},
      {"a sub-feature of a type without a step", &loft, 0},
  };
  for (const Case& c : cases) {
    const size_t from = CallCount();
    EXPECT_EQ(feature.DoSpecialModel(c.record), c.expected) << c.what;
    EXPECT_EQ(CallCount(), from) << c.what;
  }
  // A spur gear has no root fillet: the fillet record is done without work.
  const size_t from = CallCount();
  EXPECT_EQ(withFillet.DoSpecialModel(&fillet), 1);
  EXPECT_EQ(CallCount(), from);
}

TEST_F(GearStep, BlankIsExtrudedByTheFaceWidthWithTheExactArguments) {
  HandOverManager manager;
  KVXGearData gear = SpurRecord();
  KVXSWGearFeature feature(&manager);
  ASSERT_TRUE(feature.InitializeData(&gear));
  auto blank = Named<KVXExtrudeData>("Blank1", KVX_EXTRUDE_BOSS);

  const size_t from = CallCount();
  EXPECT_EQ(feature.DoSpecialModel(&blank), 1);
  EXPECT_EQ(feature.GetModelerResult(), KVX_MODELER_DONE);
  const std::vector<nlohmann::json> calls = ArgsSince(from, "FeatureManager.FeatureExtrusion");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], nlohmann::json::parse(R"({"singleEnded": true, "flip": false, "reverse": false,
      "end1": 0, "end2": 0, "depth1": 0.01, "depth2": 0.0, "merge": true, "useFeatureScope": true,
      "autoSelect": true, "start": 0})"));
  EXPECT_EQ(LastFeatureName(), "Blank1");
  // The blank is the ring between the tip circle (d 44) and the bore (d 20).
  EXPECT_NEAR(PartVolume(), kPi * (0.022 * 0.022 - 0.010 * 0.010) * 0.010, 1e-9);
}

TEST_F(GearStep, ZeroTeethStopThePatternBeforeAnyCall) {
  HandOverManager manager;
  KVXGearData gear = SpurRecord();
  gear.m_nTeeth = 0;
  KVXSWGearFeature feature(&manager);
  ASSERT_TRUE(feature.InitializeData(&gear));
  auto pattern = PatternRecord("Pattern1", {"ToothCut1"});
  const size_t from = CallCount();
  EXPECT_EQ(feature.DoSpecialModel(&pattern), 0);
  EXPECT_EQ(CallCount(), from);
}

TEST_F(GearStep, PatternTogglesPreferenceSevenAndSpacesTheTeethEvenly) {
  HandOverManager manager;
  KVXGearData gear = SpurRecord();
  gear.m_nTeeth = 24;
  KVXSWGearFeature feature(&manager);
  ASSERT_TRUE(feature.InitializeData(&gear));
  // No feature of the pattern's names exists: only the axis is selected.
  auto pattern = PatternRecord("Pattern1", {"NoSuchCut"});
  const size_t from = CallCount();
  feature.DoSpecialModel(&pattern);
  EXPECT_EQ(CallsSince(from, {"Extension.SetUserPreferenceToggle", "FeatureManager.FeatureCircularPattern"}, false),
            (std::vector<std::string>{"Extension.SetUserPreferenceToggle", "FeatureManager.FeatureCircularPattern"}));
  EXPECT_EQ(CallsSince(from, {"Extension.SetUserPreferenceToggle"}),
            (std::vector<std::string>{"Extension.SetUserPreferenceToggle(7, 0, true)"}));
  const std::vector<nlohmann::json> made = ArgsSince(from, "FeatureManager.FeatureCircularPattern");
  ASSERT_EQ(made.size(), 1u);
  if (!made[0].empty()) {
    EXPECT_EQ(made[0].value("count", 0), 24);
    EXPECT_NEAR(made[0].value("spacing", 0.0), 2 * kPi / 24, 1e-12);
  }
  // Only the axis was selected for it.
  EXPECT_EQ(SelectedCount(1), 1);
  EXPECT_EQ(SelectedCount(4), 0);

  // A refused toggle stops the step with -1 before the axis is made.
  FailNext("Extension.SetUserPreferenceToggle");
  const size_t second = CallCount();
  EXPECT_EQ(feature.DoSpecialModel(&pattern), -1);
  EXPECT_TRUE(CallsSince(second, {"FeatureManager.FeatureCircularPattern", "ModelDoc.InsertAxis"}).empty());
}

}  // namespace
