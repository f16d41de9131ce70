// Gears, racks and the cylindrical involute spline built on the simulated
// SolidWorks: each step of the special models with the exact calls it makes,
// the steps that must stop before any call, and whole model files run
// through the modeller, whose solids must agree with the design values and
// whose STEP files the geometry kernel reads back.
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <STEPControl_Reader.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Vec2d.hxx>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modeler/featbuild/KVXBaseFeatures.h"
#include "modeler/featstore/KVXModelCheck.h"
#include "modeler/featstore/KVXCirPatternData.h"
#include "modeler/featstore/KVXExtrudeData.h"
#include "modeler/featstore/KVXFilletData.h"
#include "modeler/featstore/KVXLPatternData.h"
#include "modeler/featstore/KVXSweepData.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "modeler/swmodeler/KVXContourKeyPoints.h"
#include "modeler/swmodeler/KVXSWCylInvSplnsFeature.h"
#include "modeler/swmodeler/KVXSWExtrueFeature.h"
#include "modeler/swmodeler/KVXSWFeatureFactory.h"
#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "modeler/swmodeler/KVXSWGearFeature.h"
#include "modeler/swmodeler/KVXSolidworksModeler.h"
#include "modeler/swmodeler/tests/sw_part.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/model_values.h"
#include "tests/support/step_solid.h"
#include "tests/support/testsupport.h"

using namespace swtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string DataPath(const std::string& name) {
  return platform::base::fromHostPathA(kvxtest::sourcePath("modeler/swmodeler/tests/data/" + name));
}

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
    "Extension.SetUserPreferenceToggle",    "ModelDoc.InsertHelix",
    "FeatureManager.InsertCombineFeature"};

struct Solid {
  double volume = 0;
  double box[6] = {0, 0, 0, 0, 0, 0};  // xmin, ymin, zmin, xmax, ymax, zmax
};

Solid Measure(const TopoDS_Shape& shape) {
  Solid solid;
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  solid.volume = props.Mass();
  kvxtest::TightBox(shape, solid.box);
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

// A model file read by featstore and built by the modeller that GetModeler
// gives, with its own factory. The document stays alive for the records'
// sake until the build has run.
struct ModelRun {
  std::unique_ptr<KVXXMLOperation> document = std::make_unique<KVXXMLOperation>();
  std::unique_ptr<KVXModeler> modeler{GetModeler()};
  KVXProgressCallback callback = &OnProgress;
  size_t firstCall = 0;
  std::vector<std::string> order;  // the records' order when not the file's
  kvxtest::DesignValues values;     // the file's design values changed
  kvxtest::TempDir folder;

  // Reads the file with the run's values into the document.
  bool Read(const std::string& file) {
    std::string path = DataPath(file);
    if (!values.empty()) {
      const std::string changed = folder.str() + "/" + file;
      std::ofstream(changed, std::ios::binary) << kvxtest::WithDesignValues(
          kvxtest::readTextFile(kvxtest::sourcePath("modeler/swmodeler/tests/data/" + file)), values);
      path = platform::base::fromHostPathA(changed);
    }
    return document->ReadXML(path);
  }
  bool Build(const std::string& file) {
    g_progress.clear();
    if (!Read(file)) return false;
    modeler->SetCallBack(&callback);
    firstCall = CallCount();
    std::vector<KVXBaseData*> records = document->m_records;
    if (!order.empty()) {
      records.clear();
      for (const std::string& name : order)
        for (KVXBaseData* record : document->m_records)
          if (record->m_strName == name) records.push_back(record);
    }
    if (!modeler->InitializeData(records, document->m_featureTable, document->m_groupColors, document->m_bColor,
                                document->m_faces, document->m_faceColors, document->m_pSpecialModel))
      return false;
    return modeler->DoCreate();
  }
  // The part exported as a STEP file into the run's folder and read back by
  // the kernel; a null shape when either fails.
  TopoDS_Shape ReadBack(const std::string& name = "model.step") {
    const std::string hostStep = folder.str() + "/" + name;
    if (!modeler->ExportStep(platform::base::fromHostPathA(hostStep).c_str())) return {};
    STEPControl_Reader reader;
    if (reader.ReadFile(hostStep.c_str()) != IFSelect_RetDone || reader.TransferRoots() <= 0) return {};
    return reader.OneShape();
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
  KVXSWFeatureManager manager;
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
  KVXSWFeatureManager manager;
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
  KVXSWFeatureManager manager;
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
  KVXSWFeatureManager manager;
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
  std::vector<nlohmann::json> made = ArgsSince(from, "FeatureManager.FeatureCircularPattern");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NEAR(made[0].value("spacing", 0.0), 2 * kPi / 24, 1e-12);
  made[0].erase("spacing");
  EXPECT_EQ(made[0], nlohmann::json::parse(
                         R"({"count": 24, "flip": false, "directionName": "", "geometryPattern": false})"));
  // Only the axis was selected for it.
  EXPECT_EQ(SelectedCount(1), 1);
  EXPECT_EQ(SelectedCount(4), 0);

  // A refused toggle stops the step with -1 before the axis is made.
  FailNext("Extension.SetUserPreferenceToggle");
  const size_t second = CallCount();
  EXPECT_EQ(feature.DoSpecialModel(&pattern), -1);
  EXPECT_TRUE(CallsSince(second, {"FeatureManager.FeatureCircularPattern", "ModelDoc.InsertAxis"}).empty());
}

TEST_F(GearStep, ALostLastFeatureStopsTheStepBeforeItsCreationCall) {
  // The fault: the feature made last is taken and selected without a look;
  // a part that answers none must stop the step with -1, not crash or call.
  KVXSWFeatureManager manager;
  KVXGearData gear = SpurRecord();
  KVXSWGearFeature feature(&manager);
  ASSERT_TRUE(feature.InitializeData(&gear));
  struct Case {
    const char* what;
    KVXBaseData* record;
    const char* creation;
  };
  auto blank = Named<KVXExtrudeData>("Blank1", KVX_EXTRUDE_BOSS);
  auto cut = Named<KVXExtrudeData>("ToothCut1", KVX_EXTRUDE_CUT);
  const Case cases[] = {{"blank", &blank, "FeatureManager.FeatureExtrusion"},
                        {"tooth space", &cut, "FeatureManager.InsertCutSwept"}};
  for (const Case& c : cases) {
    FailNext("Extension.GetLastFeatureAdded");
    const size_t from = CallCount();
    EXPECT_EQ(feature.DoSpecialModel(c.record), -1) << c.what;
    EXPECT_TRUE(CallsSince(from, {c.creation}).empty()) << c.what;
  }
  // A blank without contours has no sketch: -1 as well.
  KVXGearData empty = gear;
  empty.m_blankContours.clear();
  KVXSWGearFeature bare(&manager);
  ASSERT_TRUE(bare.InitializeData(&empty));
  const size_t from = CallCount();
  EXPECT_EQ(bare.DoSpecialModel(&blank), -1);
  EXPECT_TRUE(CallsSince(from, {"FeatureManager.FeatureExtrusion"}).empty());
}

TEST_F(GearStep, ToothSpaceIsSweptOutAlongItsPathWithTheSweepArguments) {
  KVXSWFeatureManager manager;
  KVXGearData gear = SpurRecord();
  KVXSWGearFeature feature(&manager);
  ASSERT_TRUE(feature.InitializeData(&gear));
  EXPECT_EQ(feature.GetFeatureResultType(), KVXBaseFeature::eResultRemove);
  auto blank = Named<KVXExtrudeData>("Blank1", KVX_EXTRUDE_BOSS);
  auto cut = Named<KVXExtrudeData>("ToothCut1", KVX_EXTRUDE_CUT);
  ASSERT_EQ(feature.DoSpecialModel(&blank), 1);
  const double blankVolume = PartVolume();

  const size_t from = CallCount();
  EXPECT_EQ(feature.DoSpecialModel(&cut), 1);
  const std::vector<nlohmann::json> sweeps = ArgsSince(from, "FeatureManager.InsertCutSwept");
  ASSERT_EQ(sweeps.size(), 1u);
  for (const char* flag : {"propagate", "alignment", "keepTangency", "forceNonRational", "thin", "mergeSmoothFaces"})
    EXPECT_EQ(sweeps[0].value(flag, true), false) << flag;
  for (const char* zero : {"twistControl", "startMatching", "endMatching", "thinType", "pathAlign"})
    EXPECT_EQ(sweeps[0].value(zero, -1), 0) << zero;
  for (const char* zero : {"thickness1", "thickness2", "twistAngle"}) EXPECT_EQ(sweeps[0].value(zero, -1.0), 0.0) << zero;
  EXPECT_EQ(sweeps[0].value("useFeatureScope", false), true);
  // The part's one body is not in the feature table of this bare manager:
  // SolidWorks picks the bodies itself.
  EXPECT_EQ(sweeps[0].value("autoSelect", false), true);
  EXPECT_TRUE(CallsSince(from, {"FeatureManager.InsertProtrusionSwept"}).empty());
  EXPECT_EQ(LastFeatureName(), "ToothCut1");
  // One space of the tooth outline, 10 deep, is gone from the blank.
  EXPECT_LT(PartVolume(), blankVolume);
  EXPECT_GT(PartVolume(), blankVolume - 0.010 * 0.0045 * (2 * kPi * 0.022 / 20));
}

TEST_F(GearStep, HelicalSpaceTakesTheStartAngleOfItsSweepRecord) {
  KVXSWFeatureManager manager;
  KVXXMLOperation document;
  ASSERT_TRUE(document.ReadXML(DataPath("helical_gear.xml")));
  const auto* record = dynamic_cast<const KVXGearData*>(document.m_pSpecialModel);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->m_bPathIsHelix);
  KVXSWGearFeature feature(&manager);
  ASSERT_TRUE(feature.InitializeData(record));
  auto sweep = Named<KVXSweepData>("ToothSweep1", KVX_SWEEP_CUT);
  sweep.m_helixPath.m_dStartAngle = 0.5;

  const size_t from = CallCount();
  feature.DoSpecialModel(&sweep);
  EXPECT_DOUBLE_EQ(feature.GetGearData().m_helixPath.m_dStartAngle, 0.5);
  const std::vector<nlohmann::json> helices = ArgsSince(from, "ModelDoc.InsertHelix");
  ASSERT_EQ(helices.size(), 1u);
  EXPECT_DOUBLE_EQ(helices[0].value("startAngle", 0.0), 0.5);
  EXPECT_EQ(CallsSince(from, {"ModelDoc.InsertHelix", "FeatureManager.InsertCutSwept"}, false),
            (std::vector<std::string>{"ModelDoc.InsertHelix", "FeatureManager.InsertCutSwept"}));
}

// A rack in a manager whose first linear pattern has the given spacing.
struct RackSetup {
  KVXSWFeatureManager manager;
  KVXGearData rack;
  KVXLPatternData pattern = Named<KVXLPatternData>("Pattern1", KVX_LINEAR_PATTERN);

  bool Initialize(double length, double spacing) {
    KVXXMLOperation document;
    if (!document.ReadXML(DataPath("gear_rack.xml"))) return false;
    const auto* record = dynamic_cast<const KVXGearData*>(document.m_pSpecialModel);
    if (record == nullptr) return false;
    rack = *record;
    rack.m_dRackLength = length;
    pattern.m_vecFeatureNames = {"ToothCut1"};
    pattern.m_vecDirections.resize(1);
    pattern.m_vecDirections[0].m_dSpacing = spacing;
    std::vector<KVXBaseData*> records = {&pattern};
    std::vector<KVXColor> colors, faceColors;
    std::vector<KVXFace*> faces;
    bool exportColor = false;
    return manager.InitializeData(records, {}, colors, exportColor, faces, faceColors, &rack);
  }
  KVXSWGearFeature* Gear() { return dynamic_cast<KVXSWGearFeature*>(manager.GetSpecialModel()); }
};

TEST_F(GearStep, RackCountFollowsFromItsLengthAndTheFirstPatternSpacing) {
  RackSetup setup;
  ASSERT_TRUE(setup.Initialize(105, 0.01));
  ASSERT_NE(setup.Gear(), nullptr);
  const size_t from = CallCount();
  setup.Gear()->DoSpecialModel(&setup.pattern);
  // trunc(105 x 0.001 / 0.01 + 1) = trunc(11.5) = 11, which is now also the
  // rack's tooth count.
  EXPECT_EQ(setup.Gear()->GetGearData().m_nTeeth, 11);
  EXPECT_EQ(CallsSince(from, {"FeatureManager.FeatureLinearPattern"}, false),
            (std::vector<std::string>{"FeatureManager.FeatureLinearPattern"}));
  const std::vector<nlohmann::json> made = ArgsSince(from, "FeatureManager.FeatureLinearPattern");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0], nlohmann::json::parse(R"({"count1": 11, "spacing1": 0.01, "count2": 1, "spacing2": 0.01,
      "flip1": false, "flip2": false, "directionName1": "", "directionName2": "", "geometryPattern": false})"));
}

TEST_F(GearStep, RackWithoutASpacingMakesNoPattern) {
  // The fault: the count divides by the spacing; a zero spacing must not
  // reach SolidWorks as an undefined count.
  for (double spacing : {0.0, -0.01}) {
    RackSetup setup;
    ASSERT_TRUE(setup.Initialize(105, spacing));
    const int teeth = setup.Gear()->GetGearData().m_nTeeth;
    const size_t from = CallCount();
    EXPECT_EQ(setup.Gear()->DoSpecialModel(&setup.pattern), 0) << spacing;
    EXPECT_EQ(CallCount(), from) << spacing;
    EXPECT_EQ(setup.Gear()->GetGearData().m_nTeeth, teeth) << spacing;
  }
}

TEST_F(GearStep, TranslateTurnsTheGearOntoTheFrameOfTheFirstCut) {
  // Without a cutting extrude or sweep there is no frame to move to.
  {
    KVXSWFeatureManager manager;
    KVXGearData gear = SpurRecord();
    KVXSWGearFeature alone(&manager);
    ASSERT_TRUE(alone.InitializeData(&gear));
    EXPECT_EQ(alone.Translate(), 0);
  }
  // A cut whose profile has two points at 10 mm from the origin, either
  // side of the x axis: the frame's y axis points along x, its z axis along
  // the cut's direction, so the gear turns a quarter turn clockwise.
  KVXExtrudeData cut = Named<KVXExtrudeData>("ToothCut1", KVX_EXTRUDE_CUT);
  KVXContour profile;
  profile.AddLine(KVXLine(KVXPoint(0.006, 0.008, 0), KVXPoint(0.006, -0.008, 0)));
  profile.AddLine(KVXLine(KVXPoint(0.006, -0.008, 0), KVXPoint(0.02, 0, 0)));
  profile.AddLine(KVXLine(KVXPoint(0.02, 0, 0), KVXPoint(0.006, 0.008, 0)));
  cut.m_vecContours = {profile};
  cut.m_vecDirData.resize(1);
  cut.m_vecDirData[0].m_vecDir = KVXVector(0, 0, 1);
  cut.m_vecDirData[0].m_nEndType = ExtrudeDirData::kThroughAll;
  KVXGearData gear = SpurRecord();
  KVXSWFeatureManager manager;
  std::vector<KVXBaseData*> records = {&cut};
  std::vector<KVXColor> colors, faceColors;
  std::vector<KVXFace*> faces;
  bool exportColor = false;
  ASSERT_TRUE(manager.InitializeData(records, {}, colors, exportColor, faces, faceColors, &gear));
  auto* feature = dynamic_cast<KVXSWGearFeature*>(manager.GetSpecialModel());
  ASSERT_NE(feature, nullptr);
  cut.m_vecDirData.clear();  // the manager's feature keeps its own copy

  const KVXPoint before = feature->GetGearData().m_blankContours.at(0).m_arcs.back().m_ptStart;
  ASSERT_NEAR(std::hypot(before.m_x, before.m_y), 0.022, 1e-9);  // on the tip circle
  EXPECT_EQ(feature->Translate(), 1);
  const KVXGearData& moved = feature->GetGearData();
  const KVXPoint after = moved.m_blankContours.at(0).m_arcs.back().m_ptStart;
  EXPECT_NEAR(after.m_x, before.m_y, 1e-12);
  EXPECT_NEAR(after.m_y, -before.m_x, 1e-12);
  EXPECT_NEAR(moved.m_gearAxis.m_vecAxisDir[2], 1.0, 1e-12);
  EXPECT_NEAR(std::hypot(moved.m_gearAxis.m_ptAxis.m_x, moved.m_gearAxis.m_ptAxis.m_y), 0.0, 1e-12);
}

// ---- the cylindrical involute spline's steps ----

TEST_F(GearStep, SplineStepsUseTheSplineRecord) {
  KVXSWFeatureManager manager;
  KVXXMLOperation document;
  ASSERT_TRUE(document.ReadXML(DataPath("spline_shaft.xml")));
  auto spline = *dynamic_cast<const KVXCylInvoluteSplinesData*>(document.m_pSpecialModel);
  spline.m_dLength = 25;
  KVXSWCylInvSplnsFeature feature(&manager);
  ASSERT_TRUE(feature.InitializeData(&spline));

  auto foreign = Named<KVXExtrudeData>("Hub1", KVX_EXTRUDE_BOSS);
  auto fillet = Named<KVXFilletData>("Round1", KVX_FILLET);
  auto sweep = Named<KVXSweepData>("Pattern1", KVX_SWEEP_CUT);  // a listed name of a kind without a step
  struct Case {
    const char* what;
    KVXBaseData* record;
    int expected;
  };
  const Case quiet[] = {{"null", nullptr, 0}, {"not a sub-feature", &foreign, -1}, {"fillet", &fillet, 1},
                        {"sweep", &sweep, 0}};
  for (const Case& c : quiet) {
    const size_t from = CallCount();
    EXPECT_EQ(feature.DoSpecialModel(c.record), c.expected) << c.what;
    EXPECT_EQ(CallCount(), from) << c.what;
  }

  auto blank = Named<KVXExtrudeData>("Blank1", KVX_EXTRUDE_BOSS);
  size_t from = CallCount();
  EXPECT_EQ(feature.DoSpecialModel(&blank), 1);
  EXPECT_EQ(feature.GetModelerResult(), KVX_MODELER_BUILDING);
  const std::vector<nlohmann::json> extrusions = ArgsSince(from, "FeatureManager.FeatureExtrusion");
  ASSERT_EQ(extrusions.size(), 1u);
  EXPECT_DOUBLE_EQ(extrusions[0].value("depth1", 0.0), 0.025);
  // The shaft is the major circle, 25 long.
  EXPECT_NEAR(PartVolume(), kPi * 0.01045 * 0.01045 * 0.025, 1e-10);

  auto cut = Named<KVXExtrudeData>("SpaceCut1", KVX_EXTRUDE_CUT);
  from = CallCount();
  EXPECT_EQ(feature.DoSpecialModel(&cut), 1);
  EXPECT_EQ(ArgsSince(from, "FeatureManager.InsertCutSwept").size(), 1u);

  // 20 teeth: 20 instances a tenth of a half turn apart; zero teeth ask
  // SolidWorks nothing.
  auto pattern = PatternRecord("Pattern1", {"SpaceCut1"});
  from = CallCount();
  feature.DoSpecialModel(&pattern);
  EXPECT_EQ(CallsSince(from, {"Extension.SetUserPreferenceToggle", "FeatureManager.FeatureCircularPattern"}, false),
            (std::vector<std::string>{"Extension.SetUserPreferenceToggle", "FeatureManager.FeatureCircularPattern"}));
  const std::vector<nlohmann::json> made = ArgsSince(from, "FeatureManager.FeatureCircularPattern");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].value("count", 0), 20);
  EXPECT_NEAR(made[0].value("spacing", 0.0), kPi / 10, 1e-12);
  spline.m_nTeeth = 0;
  KVXSWCylInvSplnsFeature toothless(&manager);
  ASSERT_TRUE(toothless.InitializeData(&spline));
  from = CallCount();
  EXPECT_EQ(toothless.DoSpecialModel(&pattern), 0);
  EXPECT_EQ(CallCount(), from);
}

}  // namespace

namespace {

// ---- whole model files through the modeller ----

// The design of a model file: its records, the calls its steps make, and
// the values its solid must agree with (metres).
struct ModelCase {
  const char* file;
  KVXDataType kind;
  std::vector<std::string> records;  // the ordinary records, in file order
  const char* special;
  std::vector<std::string> steps;    // the step calls, in order
  int teeth;                         // instances of the tooth space
  double tip, root;                  // radii (0: not a round part)
  double boundary;                   // bore, or the ring's outer radius
  double pitch;                      // pitch radius; the tooth is half the pitch there
  double faceWidth;
  double pitchTolerance;             // relative, of the volume against the pitch ring
  bool external;
  double twist = 0;                  // turn of a helical space from the first face to the other
};

std::ostream& operator<<(std::ostream& out, const ModelCase& c) { return out << c.file; }

const std::vector<std::string> kCutAndPattern = {"FeatureManager.FeatureExtrusion", "FeatureManager.InsertCutSwept",
                                                 "Extension.SetUserPreferenceToggle",
                                                 "FeatureManager.FeatureCircularPattern"};
const std::vector<std::string> kHelixCutAndPattern = {
    "FeatureManager.FeatureExtrusion", "ModelDoc.InsertHelix", "FeatureManager.InsertCutSwept",
    "Extension.SetUserPreferenceToggle", "FeatureManager.FeatureCircularPattern"};

double CosDeg(double degrees) { return std::cos(degrees * kPi / 180); }
double TanDeg(double degrees) { return std::tan(degrees * kPi / 180); }

// A helical space turns by b tan(beta) / r at the pitch radius r over the
// face width b: a left-hand helix turns clockwise seen from the second face
// (a negative angle about the axis).
const double kTwistHelical = -0.010 * TanDeg(15) / (0.014 / CosDeg(15));

const ModelCase kModels[] = {
    // m 2, z 20: tip m(z + 2), root m(z - 2.5), bore 20, face width 10.
    {"spur_gear_20.xml", KVX_SPUR_GEAR, {"Blank1", "ToothCut1", "Pattern1"}, "Gear1", kCutAndPattern, 20,
     0.022, 0.0175, 0.010, 0.020, 0.010, 0.03, true},
    // Normal module 2, z 14, 15 degrees: the transverse pitch radius
    // m z / (2 cos b), tip one module above it, root 1.25 modules below; the
    // helical gear also rounds its roots: the space is cut by a tool swept
    // as a body, its root edges rounded, and the pattern repeats that cut.
    {"helical_gear.xml", KVX_HELICAL_GEAR, {"Blank1", "ToothSweep1", "Pattern1", "Round1"}, "Gear2",
     {"FeatureManager.FeatureExtrusion", "ModelDoc.InsertHelix", "FeatureManager.InsertProtrusionSwept",
      "FeatureManager.FeatureFillet", "FeatureManager.InsertCombineFeature", "Extension.SetUserPreferenceToggle",
      "FeatureManager.FeatureCircularPattern"},
     14, 0.014 / CosDeg(15) + 0.002, 0.014 / CosDeg(15) - 0.0025, 0.010, 0.014 / CosDeg(15), 0.010, 0.03, true,
     kTwistHelical},
    // m 2, z 40 inside a ring of 100: tip m(z - 2), root m(z + 2.5).
    {"internal_gear.xml", KVX_INTERNAL_GEAR, {"Blank1", "ToothCut1", "Pattern1"}, "Ring1", kCutAndPattern, 40,
     0.038, 0.0425, 0.050, 0.040, 0.010, 0.03, false},
    // Double circular-arc teeth, normal module 2, z 14, 20 degrees: the tip
    // 0.9 modules above the transverse pitch circle; the root is not checked.
    {"arc_helical_gear.xml", KVX_ARC_HELICAL_GEAR, {"Blank1", "ToothSweep1", "Pattern1"}, "Gear3",
     kHelixCutAndPattern, 14, 0.014 / CosDeg(20) + 0.0018, 0, 0.010, 0.014 / CosDeg(20), 0.010, 0.06, true},
    // m 1, z 20, the 37.5 degree form: major diameter m(z + 0.9), minor
    // m(z - 1.4), 30 long.
    {"spline_shaft.xml", KVX_EXTERNAL_SPLINE_C, {"Blank1", "SpaceCut1", "Pattern1", "Round1"}, "Shaft1",
     kCutAndPattern, 20, 0.01045, 0.0093, 0, 0.010, 0.030, 0.03, true},
};

class GearModel : public ::testing::TestWithParam<ModelCase> {
 protected:
  void TearDown() override { KVXSWConnection::Instance().Reset(); }
};

// The angle of the middle of the model's tooth space.
double SpaceAngle(const KVXBaseData* special) {
  std::vector<KVXContour> tooth;
  if (const auto* g = dynamic_cast<const KVXGearData*>(special)) tooth = g->m_toothContours;
  if (const auto* g = dynamic_cast<const KVXCylInvoluteSplinesData*>(special)) tooth = g->m_toothContours;
  std::vector<KVXPoint> points;
  CollectContoursKeyPoints(tooth, points, true);
  double x = 0, y = 0;
  for (const KVXPoint& p : points) {
    x += p.m_x;
    y += p.m_y;
  }
  return std::atan2(y, x);
}

bool Inside(const TopoDS_Shape& shape, double radius, double angle, double z) {
  BRepClass3d_SolidClassifier classifier(shape, gp_Pnt(radius * std::cos(angle), radius * std::sin(angle), z),
                                         1e-9);
  return classifier.State() == TopAbs_IN;
}

// Just inside each root corner of every tooth space, along the bisector
// between the root circle and the flank, lies the root fillet's material
// (20 micrometres in, where a 0.5 mm fillet fills the corner for any corner
// angle below 150 degrees).
void ExpectRootsRounded(const TopoDS_Shape& shape, const KVXBaseData* special, int teeth) {
  const auto* gear = dynamic_cast<const KVXGearData*>(special);
  ASSERT_NE(gear, nullptr);
  ASSERT_FALSE(gear->m_arcContours.empty());
  ASSERT_FALSE(gear->m_arcContours[0].m_arcs.empty());
  const KVXArc& root = gear->m_arcContours[0].m_arcs[0];
  const double middleAngle = std::atan2((root.m_ptStart.m_y + root.m_ptEnd.m_y) / 2 - root.m_ptCenter.m_y,
                                        (root.m_ptStart.m_x + root.m_ptEnd.m_x) / 2 - root.m_ptCenter.m_x);
  const double middle[2] = {root.m_ptCenter.m_x + root.m_dRadius * std::cos(middleAngle),
                            root.m_ptCenter.m_y + root.m_dRadius * std::sin(middleAngle)};
  for (const KVXPoint& corner : {root.m_ptStart, root.m_ptEnd}) {
    const double r = std::hypot(corner.m_x, corner.m_y);
    double along[2] = {middle[0] - corner.m_x, middle[1] - corner.m_y};
    const double length = std::hypot(along[0], along[1]);
    ASSERT_GT(length, 0);
    const double bisector[2] = {corner.m_x / r + along[0] / length, corner.m_y / r + along[1] / length};
    const double b = std::hypot(bisector[0], bisector[1]);
    const double probe[2] = {corner.m_x + 2e-5 * bisector[0] / b, corner.m_y + 2e-5 * bisector[1] / b};
    const double probeRadius = std::hypot(probe[0], probe[1]), probeAngle = std::atan2(probe[1], probe[0]);
    for (int k = 0; k < teeth; ++k)
      EXPECT_TRUE(Inside(shape, probeRadius, probeAngle + 2 * kPi * k / teeth, 1e-6)) << "rounded space " << k;
  }
}

TEST_P(GearModel, BuildsEndToEndIntoASolidOfItsDesign) {
  const ModelCase& c = GetParam();
  ModelRun run;
  ASSERT_TRUE(run.Build(c.file));
  ASSERT_NE(run.document->m_pSpecialModel, nullptr);
  EXPECT_EQ(run.document->m_pSpecialModel->GetDataType(), c.kind);

  Progress expected;
  for (const std::string& r : c.records) expected.emplace_back(0, r);
  expected.emplace_back(0, c.special);
  expected.emplace_back(1, "InitilizeDone");
  for (const std::string& r : c.records) {
    expected.emplace_back(2, r);
    expected.emplace_back(4, r);
  }
  EXPECT_EQ(g_progress, expected);
  EXPECT_EQ(CallsSince(run.firstCall, kStepCalls, false), c.steps);
  const std::vector<nlohmann::json> patterns = ArgsSince(run.firstCall, "FeatureManager.FeatureCircularPattern");
  ASSERT_EQ(patterns.size(), 1u);
  EXPECT_EQ(patterns[0].value("count", 0), c.teeth);
  EXPECT_NEAR(patterns[0].value("spacing", 0.0), 2 * kPi / c.teeth, 1e-12);

  // One body, and the steps' features carry the names of their records.
  const nlohmann::json part = Part::PartState();
  EXPECT_EQ(part["bodies"].size(), 1u);
  // The spline's fillet record asks for nothing; the helical gear's rounds
  // the roots of every space.
  for (const std::string& name : c.records)
    EXPECT_EQ(Part::FeatureState(name).empty(), c.kind != KVX_HELICAL_GEAR && name == "Round1") << name;
  const double partVolume = part.value("volume", 0.0);

  const TopoDS_Shape shape = run.ReadBack();
  ASSERT_FALSE(shape.IsNull());
  const Solid solid = Measure(shape);
  // The kernel integrates the rounded roots' surfaces read back from the
  // file a little differently: the same volume within 0.05%, well below a
  // tooth space.
  EXPECT_NEAR(solid.volume, partVolume, 5e-4 * partVolume);
  // Its vertices and edges lie where their faces meet, within 2 um (read
  // in metres, as the box below): far below the helical gear's root fillet
  // of 0.5 mm, so that a point near a root is not taken for one on its face
  // and the flanks are not drawn as facets.
  EXPECT_LT(kvxtest::MeasureShape(shape).tolerance, 2e-6);

  // The face width along the axis; across it the tip circle of an external
  // gear (a tooth tip may miss the box's sides by less than half a pitch),
  // the ring of an internal one.
  const double slack = 1e-6;
  EXPECT_NEAR(solid.box[2], 0.0, slack);
  EXPECT_NEAR(solid.box[5], c.faceWidth, slack);
  const double outer = c.external ? c.tip : c.boundary;
  for (int i : {0, 1}) {
    EXPECT_LE(solid.box[i + 3], outer + slack) << i;
    EXPECT_GE(solid.box[i + 3], outer * std::cos(kPi / c.teeth) - slack) << i;
    EXPECT_GE(-solid.box[i], outer * std::cos(kPi / c.teeth) - slack) << i;
  }

  // Between the rings at the root and at the tip, and near the ring at the
  // pitch circle, where teeth and spaces are equally wide.
  auto ring = [&](double a, double b) { return kPi * std::fabs(a * a - b * b) * c.faceWidth; };
  EXPECT_LT(solid.volume, ring(c.tip, c.boundary));
  if (c.root > 0) {
    EXPECT_GT(solid.volume, ring(c.root, c.boundary));
  }
  EXPECT_NEAR(solid.volume, ring(c.pitch, c.boundary), c.pitchTolerance * ring(c.pitch, c.boundary));

  // Every tooth space reaches the root circle, and every tooth the tip
  // circle (just above the first face, where the helical spaces start).
  const double space = SpaceAngle(run.document->m_pSpecialModel);
  const double depth = 3e-4, z = 1e-4;
  // From the root and the tip circles the material lies inwards on an
  // external gear, outwards on an internal one.
  const double material = c.external ? -depth : depth;
  for (int k = 0; k < c.teeth; ++k) {
    const double angle = space + 2 * kPi * k / c.teeth;
    if (c.root > 0) {
      EXPECT_FALSE(Inside(shape, c.root - material, angle, z)) << "space " << k;
      EXPECT_TRUE(Inside(shape, c.root + material, angle, z)) << "space " << k;
    }
    EXPECT_TRUE(Inside(shape, c.tip + material, angle + kPi / c.teeth, z)) << "tooth " << k;
    EXPECT_FALSE(Inside(shape, c.tip - material, angle + kPi / c.teeth, z)) << "tooth " << k;
  }
  // The helical gear's root fillet rounds both root corners of every tooth
  // space, not only of the space the pattern started from.
  if (c.kind == KVX_HELICAL_GEAR) ExpectRootsRounded(shape, run.document->m_pSpecialModel, c.teeth);

  // At the other face the space has turned with the helix: the root there
  // lies in the space at the turned angle, in material at the first angle.
  if (c.twist != 0) {
    const double far = c.faceWidth - z;
    EXPECT_FALSE(Inside(shape, c.root - material, space + c.twist, far));
    EXPECT_TRUE(Inside(shape, c.root - material, space, far));
  }
}

INSTANTIATE_TEST_SUITE_P(Models, GearModel, ::testing::ValuesIn(kModels));

TEST_F(GearModel, TheRootFilletRoundsTheToolOrEverySpaceOnceTheTeethArePatterned) {
  // Where the fillet record stands (after the pattern, or before it) and
  // whether the tool's root edges can be rounded: a rounded tool is cut and
  // patterned, and the fillet record asks for nothing more; a tool that
  // cannot be rounded is cut as it is, and the fillet rounds every space
  // right after the pattern. Either way one body, a fillet named after its
  // record, and both root corners of every space filled. Eight teeth (the
  // bore inside their roots) keep the fallback's rounding short.
  const std::vector<std::string> rounded = {"FeatureManager.InsertProtrusionSwept", "FeatureManager.FeatureFillet",
                                            "FeatureManager.InsertCombineFeature",
                                            "FeatureManager.FeatureCircularPattern"};
  std::vector<std::string> afterwards = rounded;
  afterwards.push_back("FeatureManager.FeatureFillet");
  const struct {
    bool filletFirst, toolRounds;
    std::vector<std::string> calls;
  } cases[] = {{true, true, rounded}, {false, false, afterwards}, {true, false, afterwards}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filletFirst ? "fillet before the pattern" : "fillet after the pattern") +
                 (c.toolRounds ? ", tool rounded" : ", tool not rounded"));
    ModelRun run;
    run.values = {{"z", "8"}, {"bore", "5"}};
    if (c.filletFirst) run.order = {"Blank1", "ToothSweep1", "Round1", "Pattern1"};
    if (!c.toolRounds) FailNext("FeatureManager.FeatureFillet");
    ASSERT_TRUE(run.Build("helical_gear.xml"));
    EXPECT_EQ(CallsSince(run.firstCall,
                         {"FeatureManager.InsertProtrusionSwept", "FeatureManager.FeatureFillet",
                          "FeatureManager.InsertCombineFeature", "FeatureManager.FeatureCircularPattern"},
                         false),
              c.calls);
    EXPECT_FALSE(Part::FeatureState("Round1").empty());
    EXPECT_FALSE(Part::FeatureState("ToothSweep1").empty());
    EXPECT_EQ(Part::PartState()["bodies"].size(), 1u);
    const TopoDS_Shape readBack = run.ReadBack();
    ASSERT_FALSE(readBack.IsNull());
    ExpectRootsRounded(readBack, run.document->m_pSpecialModel, 8);
  }
}

TEST_F(GearModel, SmallHelixAnglesBuildWithEveryRootRounded) {
  // Below a few degrees the root edges along the helix are nearly straight:
  // they are found and rounded as at any other angle, and the part builds,
  // down to the check's floor. Below it (a hundredth of a degree, where the
  // simulated program's kernel once aborted the process on the rounding)
  // the check refuses the model; built all the same, every call answers and
  // the process lives. The lowest angles that this gear (10 wide, pitch
  // radius 14) builds at are in the corner table below.
  {
    ModelRun below;
    below.values = {{"beta", "0.01"}};
    below.Build("helical_gear.xml");
    EXPECT_NE(KVXCheckModel(*below.document).find("HelixAngle 0.01"), std::string::npos);
  }
  for (const char* degrees : {"0.065", "3"}) {
    ModelRun run;
    run.values = {{"beta", degrees}};
    ASSERT_TRUE(run.Build("helical_gear.xml")) << degrees << " degrees";
    EXPECT_EQ(KVXCheckModel(*run.document), "") << degrees << " degrees";
    EXPECT_FALSE(Part::FeatureState("Round1").empty()) << degrees << " degrees";
    const TopoDS_Shape readBack = run.ReadBack();
    ASSERT_FALSE(readBack.IsNull());
    ExpectRootsRounded(readBack, run.document->m_pSpecialModel, 14);
  }
}

TEST_F(GearModel, SteepWideHelicalToothSpacesAreCutRounded) {
  // At the helix angle and face width the check allows at most (45 degrees,
  // 20 modules), the rounded tooth-space tool once failed its cut at 14, 20,
  // 50, 60 and 70 teeth while 30, 40 and 80 built: the tool was swept more
  // coarsely than the cut it stands for. The first space shows it; its
  // pattern is left out, for time.
  ModelRun run;
  run.values = {{"z", "14"}, {"beta", "45"}, {"b", "40"}};
  run.order = {"Blank1", "ToothSweep1", "Round1"};
  ASSERT_TRUE(run.Build("helical_gear.xml"));
  EXPECT_EQ(CallsSince(run.firstCall, {"FeatureManager.FeatureFillet", "FeatureManager.InsertCombineFeature"}, false),
            (std::vector<std::string>{"FeatureManager.FeatureFillet", "FeatureManager.InsertCombineFeature"}));
  EXPECT_FALSE(Part::FeatureState("ToothSweep1").empty());
  EXPECT_FALSE(Part::FeatureState("Round1").empty());
  EXPECT_EQ(Part::PartState()["bodies"].size(), 1u);
}

TEST_F(GearModel, TheDoubleArcDedendumBuildsJustInsideItsBoundsAndIsRefusedOutside) {
  // The 14-tooth gear of module 2. Within their ranges the dedendum's
  // offset and radius, with the contact angle, must still leave the tooth
  // space a root: too small an offset swells the root fillet up to the
  // dedendum arc's contact point (at 0.3 past it: the outline crossed
  // itself and the part was no valid solid; at 0.4 the arc left was 6 um
  // and the tooth space made nothing), too small a radius leaves the
  // dedendum circle short of the root circle (0.2 to 0.5 made nothing) or
  // the fillet too short to cut. Just inside each bound every tooth space
  // is cut into one valid solid; outside, the check names the value and
  // why.
  const double pitch = 0.014 / CosDeg(20), tip = pitch + 0.0018, root = pitch - 0.0022;
  const struct {
    kvxtest::DesignValues values;
    const char* refusal;  // null when it builds
  } cases[] = {
      {{{"DedendumOffset", "0.401"}}, nullptr},
      {{{"DedendumRadius", "1.265"}}, nullptr},
      {{{"DedendumOffset", "0.4"}}, "DedendumOffset 0.4 leaves a dedendum arc of 0.0063 mm"},
      {{{"DedendumOffset", "0.3"}}, "DedendumOffset 0.3 leaves a dedendum arc of -0.7534 mm"},
      {{{"DedendumRadius", "0.5"}}, "DedendumRadius 0.5 does not reach the root circle"},
      {{{"DedendumRadius", "1.2649"}}, "DedendumRadius 1.2649 leaves a root fillet of 0.0101 mm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values[0].first + " " + c.values[0].second);
    ModelRun run;
    run.values = c.values;
    const bool built = run.Build("arc_helical_gear.xml");
    if (c.refusal != nullptr) {
      EXPECT_NE(KVXCheckModel(*run.document).find(c.refusal), std::string::npos) << KVXCheckModel(*run.document);
      continue;
    }
    ASSERT_TRUE(built);
    EXPECT_EQ(KVXCheckModel(*run.document), "");
    for (const auto& [code, text] : g_progress) EXPECT_NE(code, KVX_PROGRESS_FEATURE_FAILED) << text;
    const TopoDS_Shape shape = run.ReadBack();
    ASSERT_FALSE(shape.IsNull());
    const kvxtest::StepSolid solid = kvxtest::MeasureShape(shape);
    EXPECT_EQ(solid.solids, 1);
    EXPECT_TRUE(solid.valid);
    const double ring = kPi * (root * root - 0.010 * 0.010) * 0.010;
    EXPECT_GT(solid.volume, ring);
    EXPECT_LT(solid.volume, kPi * (tip * tip - 0.010 * 0.010) * 0.010);
    const double space = SpaceAngle(run.document->m_pSpecialModel);
    for (int k = 0; k < 14; ++k)
      EXPECT_FALSE(Inside(shape, pitch, space + 2 * kPi * k / 14, 1e-4)) << "space " << k;
  }
}

TEST_F(GearModel, TheHelicalGearsCheckCornersBuildOrAreRefusedWithTheirReason) {
  // The corners of the check's helical bounds, each built through the
  // modeller: a corner the check allows builds with no failed feature and
  // every root rounded; one it refuses is refused with its reason (and
  // failed as a feature when built: measured for docs/platform.md).
  // - The root fillets of a tooth space's two corners touch the root nearer
  //   its centre line the larger they are, and the kernel rounds them only
  //   while about 0.01 mm of root is left between them: at module 0.5 they
  //   meet near 0.24 mm with 14 teeth and 0.26 mm with 40, and 0.2288 mm at
  //   1 degree or 0.2588 mm with 40 teeth failed after the teeth were cut.
  // - Over the face the nearly straight tooth space must turn about the axis:
  //   at 0.05 degrees and module 0.5, face widths 1 and 2.5 failed the
  //   rounded space, 4 built. The fixture's own 0.5 mm fillet fits module 2
  //   only; 0.1 mm fits module 0.5 everywhere.
  const kvxtest::DesignValues small = {{"Module", "0.5"}, {"bore", "2"}};
  auto with = [&](kvxtest::DesignValues more) {
    kvxtest::DesignValues values = small;
    values.insert(values.end(), more.begin(), more.end());
    return values;
  };
  const struct {
    kvxtest::DesignValues values;
    const char* refusal;  // null when it builds
  } cases[] = {
      {with({{"beta", "1"}, {"Radius", "0.000228"}}), nullptr},
      {with({{"beta", "1"}, {"Radius", "0.0002288"}}),
       "Round1: Radius 0.2288 mm leaves 0.00989 mm of root between the fillets of the tooth space's two corners; "
       "the geometry kernel rounds them from 0.01050 mm"},
      {with({{"z", "40"}, {"Radius", "0.0002588"}}), "Round1: Radius 0.2588 mm leaves 0.00997 mm of root"},
      {with({{"z", "40"}, {"Radius", "0.000259"}}), "Round1: Radius 0.2590 mm leaves 0.00967 mm of root"},
      {with({}), "Round1: Radius 0.5000 mm leaves 0.00000 mm of root"},
      {with({{"beta", "0.05"}, {"b", "4"}, {"Radius", "0.0001"}}), nullptr},
      {with({{"beta", "0.05"}, {"b", "2.5"}, {"Radius", "0.0001"}}),
       "FaceWidth 2.5 turns the tooth space 0.0006233"},
      {with({{"beta", "0.05"}, {"b", "1"}, {"Radius", "0.0001"}}),
       "FaceWidth 1 turns the tooth space 0.0002493"},
      {{{"beta", "0.05"}}, "FaceWidth 10 turns the tooth space 0.0006233"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& [name, value] : c.values) label += name + " " + value + " ";
    SCOPED_TRACE(label);
    ModelRun run;
    run.values = c.values;
    if (c.refusal != nullptr) {
      ASSERT_TRUE(run.Read("helical_gear.xml"));
      EXPECT_NE(KVXCheckModel(*run.document).find(c.refusal), std::string::npos) << KVXCheckModel(*run.document);
      continue;
    }
    ASSERT_TRUE(run.Build("helical_gear.xml"));
    EXPECT_EQ(KVXCheckModel(*run.document), "");
    for (const auto& [code, text] : g_progress) EXPECT_NE(code, KVX_PROGRESS_FEATURE_FAILED) << text;
    EXPECT_FALSE(Part::FeatureState("Round1").empty());
    const TopoDS_Shape readBack = run.ReadBack();
    ASSERT_FALSE(readBack.IsNull());
    ExpectRootsRounded(readBack, run.document->m_pSpecialModel, 14);
  }
}

TEST_F(GearModel, AToothSpaceThatMakesNothingIsTheStepNamed) {
  // SolidWorks takes the tooth space's sweep and makes nothing: the report
  // names that step first, as made nothing, not only the pattern after it
  // that finds no space to repeat.
  FailNext("FeatureManager.InsertCutSwept");
  ModelRun run;
  ASSERT_TRUE(run.Build("spur_gear_20.xml"));
  std::vector<std::string> failed;
  for (const auto& [code, text] : g_progress)
    if (code == KVX_PROGRESS_FEATURE_FAILED) failed.push_back(text);
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.front(), "ToothCut1");
}

// The unit tangent at `at`, an end of the arc, pointing into the arc.
gp_Vec2d IntoArc(const KVXArc& arc, const KVXPoint& at) {
  const KVXPoint& other = std::hypot(arc.m_ptStart.m_x - at.m_x, arc.m_ptStart.m_y - at.m_y) < 1e-9 ? arc.m_ptEnd
                                                                                                     : arc.m_ptStart;
  gp_Vec2d tangent(-(at.m_y - arc.m_ptCenter.m_y), at.m_x - arc.m_ptCenter.m_x);
  if (tangent.Dot(gp_Vec2d(other.m_x - at.m_x, other.m_y - at.m_y)) < 0) tangent.Reverse();
  return tangent.Normalized();
}

TEST_F(GearModel, TheHelicalRootFilletsFillTheirCorners) {
  // The gear built without its fillet record, then with it: the fillet adds
  // in each of the 28 root corners of the tooth spaces, over the face
  // width, what a fillet of its radius fills in a plane corner of the
  // angle between the root arc and the flank, r^2 (cot(a / 2) - (pi - a) / 2)
  // in the transverse section. The rolling ball meets the helical flanks a
  // little obliquely: within 15%.
  double volume[2] = {0, 0};
  ModelRun plain;
  plain.order = {"Blank1", "ToothSweep1", "Pattern1"};
  ASSERT_TRUE(plain.Build("helical_gear.xml"));
  volume[0] = Part::PartState().value("volume", 0.0);
  ModelRun rounded;
  ASSERT_TRUE(rounded.Build("helical_gear.xml"));
  volume[1] = Part::PartState().value("volume", 0.0);

  const auto* gear = dynamic_cast<const KVXGearData*>(rounded.document->m_pSpecialModel);
  ASSERT_NE(gear, nullptr);
  const KVXFilletData* fillet = nullptr;
  for (const KVXBaseData* record : rounded.document->m_records)
    if (record->m_strName == "Round1") fillet = dynamic_cast<const KVXFilletData*>(record);
  ASSERT_NE(fillet, nullptr);
  const double r = fillet->m_dRadius;
  ASSERT_FALSE(gear->m_arcContours.empty());
  ASSERT_FALSE(gear->m_arcContours[0].m_arcs.empty());
  const KVXArc& root = gear->m_arcContours[0].m_arcs[0];
  double fill = 0;  // of one tooth space's two corners
  for (const KVXPoint& corner : {root.m_ptStart, root.m_ptEnd}) {
    // The flank is the other arc of the outline that ends at the corner.
    const KVXArc* flank = nullptr;
    for (const KVXContour& contour : gear->m_toothContours)
      for (const KVXArc& arc : contour.m_arcs)
        if (std::abs(arc.m_dRadius - root.m_dRadius) > 1e-9)
          for (const KVXPoint& end : {arc.m_ptStart, arc.m_ptEnd})
            if (std::hypot(end.m_x - corner.m_x, end.m_y - corner.m_y) < 1e-9) flank = &arc;
    ASSERT_NE(flank, nullptr);
    const double a = IntoArc(root, corner).Angle(IntoArc(*flank, corner));
    fill += r * r * (1 / std::tan(std::abs(a) / 2) - (kPi - std::abs(a)) / 2);
  }
  const double expected = 14 * fill * 0.010;
  EXPECT_NEAR(volume[1] - volume[0], expected, 0.15 * expected);
}

TEST_F(GearModel, RackBuildsEndToEndIntoASolidOfItsDesign) {
  // m 2, 100 long, 10 high, 20 wide; the tooth spaces, 2 modules deep and
  // about half a pitch wide at mid-depth, repeat every pitch from the rack's
  // end, where only half of the first lies in the body.
  ModelRun run;
  ASSERT_TRUE(run.Build("gear_rack.xml"));
  EXPECT_EQ(g_progress, (Progress{{0, "Body1"},
                                  {0, "ToothCut1"},
                                  {0, "Pattern1"},
                                  {0, "Rack1"},
                                  {1, "InitilizeDone"},
                                  {2, "Body1"},
                                  {4, "Body1"},
                                  {2, "ToothCut1"},
                                  {4, "ToothCut1"},
                                  {2, "Pattern1"},
                                  {4, "Pattern1"}}));
  EXPECT_EQ(CallsSince(run.firstCall, kStepCalls, false),
            (std::vector<std::string>{"FeatureManager.FeatureExtrusion", "FeatureManager.InsertCutSwept",
                                      "FeatureManager.FeatureLinearPattern"}));
  const double pitch = kPi * 0.002;
  const int spaces = static_cast<int>(0.100 / pitch + 1);  // 16

  const double partVolume = Part::PartState().value("volume", 0.0);
  for (const char* name : {"Body1", "ToothCut1", "Pattern1"}) EXPECT_FALSE(Part::FeatureState(name).empty()) << name;

  const TopoDS_Shape readBack = run.ReadBack("rack.step");
  ASSERT_FALSE(readBack.IsNull());
  const Solid solid = Measure(readBack);
  EXPECT_NEAR(solid.volume, partVolume, 1e-6 * partVolume);
  const double expected[6] = {-0.100, -0.010, 0, 0, 0, 0.020};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(solid.box[i], expected[i], 1e-6) << i;
  // The space's flanks are not quite straight: its volume within 8%.
  const double removed = (spaces - 0.5) * pitch / 2 * 0.004 * 0.020;
  EXPECT_NEAR(solid.volume, 0.100 * 0.010 * 0.020 - removed, 0.08 * removed);
}

}  // namespace

