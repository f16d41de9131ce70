// The spring special model on parts of the simulated SolidWorks: which
// handed records it builds, the path pieces and the composite curve of the
// one-sweep coil, the order and the start circles of the five-sweep coil,
// and the guards that keep a spring without its geometry from touching the
// part.
#include <algorithm>
#include <string>
#include <vector>

#include "modeler/featstore/KVXExtrudeData.h"
#include "modeler/featstore/KVXSpringData.h"
#include "modeler/swmodeler/KVXSWFeatureFactory.h"
#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "modeler/swmodeler/KVXSWSpringFeature.h"
#include "modeler/swmodeler/tests/sw_part.h"
#include "platform/cad/sldworks/sldworks.h"

using namespace swtest;

namespace {

// A spring as featstore computes it from its design values: wire 1 mm,
// coil 10 mm, free length 50 mm (30 mm for the compression springs).
KVXSpringData SpringRecord(KVXDataType type, double coils = 10) {
  KVXSpringData spring;
  spring.m_strName = "Spring1";
  spring.m_nDataType = type;
  spring.m_dWireDiameter = 1;
  spring.m_dMeanDiameter = 10;
  spring.m_dActiveCoils = coils;
  spring.m_dFreeLength = type <= KVX_COMPRESSION_SPRING_B ? 30 : 50;
  spring.m_featureNames = {"Sweep1", "Cut1"};
  EXPECT_TRUE(spring.GSpringToSweep());
  return spring;
}

KVXBaseData SubRecord(const char* name, KVXDataType type) {
  KVXBaseData record;
  record.m_strName = name;
  record.m_nDataType = type;
  return record;
}

std::vector<std::string> Calls() { return sw::running()->calls(); }

// The calls made since `from` (an index into the log) whose text starts
// with the member.
std::vector<std::string> CallsOf(const std::string& member, size_t from = 0) {
  std::vector<std::string> out;
  const std::vector<std::string> all = Calls();
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].rfind(member, 0) == 0) out.push_back(all[i]);
  return out;
}

// The name of the feature selected with mark 4 right before each sweep
// call, from `from` on.
std::vector<std::string> SweptPaths(size_t from) {
  std::vector<std::string> paths;
  std::string path;
  const std::vector<std::string> all = Calls();
  for (size_t i = from; i < all.size(); ++i) {
    const std::string& call = all[i];
    if (call.rfind("Feature.Select2(", 0) == 0 && call.find(", append, mark 4") != std::string::npos) {
      const size_t open = call.find('(') + 1;
      path = call.substr(open, call.find(',', open) - open);
    }
    if (call.rfind("FeatureManager.InsertProtrusionSwept", 0) == 0) paths.push_back(path);
  }
  return paths;
}

class Spring : public Part {
 protected:
  void SetUp() override {
    Part::SetUp();
    manager_ = std::make_unique<KVXSWFeatureManager>();
  }
  std::unique_ptr<KVXSWSpringFeature> Make(const KVXSpringData& record) {
    auto spring = std::make_unique<KVXSWSpringFeature>(manager_.get());
    EXPECT_TRUE(spring->InitializeData(&record));
    return spring;
  }
  std::unique_ptr<KVXSWFeatureManager> manager_;
};

TEST_F(Spring, FactoryMakesItForTheFourSpringTypesAsARemovingFeature) {
  KVXSWFeatureFactory factory;
  for (KVXDataType type : {KVX_COMPRESSION_SPRING_A, KVX_COMPRESSION_SPRING_B, KVX_EXTENSION_SPRING_A,
                           KVX_EXTENSION_SPRING_B}) {
    SCOPED_TRACE(type);
    std::unique_ptr<KVXBaseSpecialFeature> made(factory.GetSpeciaModel(type, manager_.get()));
    ASSERT_NE(dynamic_cast<KVXSWSpringFeature*>(made.get()), nullptr);
    const KVXSpringData record = SpringRecord(type);
    ASSERT_TRUE(made->InitializeData(&record));
    EXPECT_EQ(made->GetFeatureResultType(), KVXBaseFeature::eResultRemove);
    EXPECT_EQ(made->DoFeature(), 1);
  }
  for (KVXDataType type : {KVX_CONICAL_EXTERNAL_SPLINE, KVX_EXTRUDE_BOSS}) {
    std::unique_ptr<KVXBaseSpecialFeature> made(factory.GetSpeciaModel(type, manager_.get()));
    EXPECT_EQ(dynamic_cast<KVXSWSpringFeature*>(made.get()), nullptr) << type;
  }
}

TEST_F(Spring, RecordsItCannotBuildLeaveThePartUntouched) {
  KVXSpringData five = SpringRecord(KVX_EXTENSION_SPRING_B);
  // A second-form extension spring whose path lost its loops: one piece.
  KVXSpringData fewPieces = five;
  fewPieces.m_pathContours.clear();
  KVXExtrudeData cut;
  cut.m_strName = "Cut1";
  cut.m_nDataType = KVX_EXTRUDE_CUT;
  KVXBaseData sweep = SubRecord("Sweep1", KVX_SWEEP_BOSS), other = SubRecord("Other", KVX_SWEEP_BOSS),
              fillet = SubRecord("Sweep1", KVX_FILLET);
  struct Case {
    const char* name;
    const KVXSpringData* spring;
    KVXBaseData* record;
    int result;
  } cases[] = {
      {"null record", &five, nullptr, 0},
      {"not a sub-feature", &five, &other, -1},
      {"a data type without a step", &five, &fillet, 0},
      {"end cut of an extension spring", &five, &cut, -1},
      {"five sweeps with one path piece", &fewPieces, &sweep, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto spring = Make(*c.spring);
    const size_t before = Calls().size();
    EXPECT_EQ(spring->DoSpecialModel(c.record), c.result);
    EXPECT_EQ(Calls().size(), before);
  }
}

TEST_F(Spring, OneSweepCoilJoinsEveryPathPieceIntoTheSweptPath) {
  KVXSpringData record = SpringRecord(KVX_EXTENSION_SPRING_A);
  ASSERT_EQ(record.m_pathHelices.size(), 1u);
  auto spring = Make(record);
  KVXBaseData sweep = SubRecord("Sweep1", KVX_SWEEP_BOSS);
  const size_t from = Calls().size();
  spring->DoSpecialModel(&sweep);

  // The helix and the four curves of the loops, in one chain.
  const std::vector<std::string> composite = CallsOf("ModelDoc.InsertCompositeCurve", from);
  ASSERT_EQ(composite.size(), 1u);
  const nlohmann::json path = FeatureState("CompCurve1");
  ASSERT_TRUE(path.contains("curves")) << PartState().dump(1);
  EXPECT_EQ(path["curves"].size(), 5u);
  // One chain, end to end: a loop's arc and curve, the coil's helix with
  // its own length, the other loop's curve and arc.
  const auto& curves = path["curves"];
  for (size_t i = 0; i + 1 < curves.size(); ++i)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(curves[i]["samples"].back()[k].get<double>(), curves[i + 1]["samples"][0][k].get<double>(), 1e-7);
  const KVXHelix& helix = record.m_pathHelices[0];
  const double helixLength = helix.m_dTurns * std::hypot(2 * M_PI * helix.m_arc.m_dRadius, helix.m_dPitch);
  EXPECT_NEAR(curves[2]["length"].get<double>(), helixLength, 1e-6 * helixLength);
  EXPECT_NEAR(curves[0]["length"].get<double>(), curves[4]["length"].get<double>(), 1e-9);
  EXPECT_NEAR(curves[1]["length"].get<double>(), curves[3]["length"].get<double>(), 1e-9);
  // The section with mark 1 and the composite curve with mark 4, then the
  // swept boss: merged, in the feature scope.
  EXPECT_EQ(SweptPaths(from), std::vector<std::string>{"CompCurve1"});
  const std::vector<std::string> select = CallsOf("Feature.Select2", from);
  EXPECT_NE(std::find_if(select.begin(), select.end(),
                         [](const std::string& c) { return c.find(", new, mark 1") != std::string::npos; }),
            select.end());
}

TEST_F(Spring, FiveSweepCoilSweepsThePiecesInItsOrderFromNewCircles) {
  // A cylinder in the part, and SolidWorks making no sweep: the cylinder's
  // two circular edges are the only circles the follow-on sweeps can start
  // from.
  ASSERT_TRUE(Extrude({Circle({0.05, 0, 0}, {0.052, 0, 0})}, 0.01));
  sw::running()->failCall("FeatureManager.InsertProtrusionSwept", 0);
  struct ClearFailures {
    ~ClearFailures() { sw::running()->clearFailures(); }
  } clear;
  KVXSpringData record = SpringRecord(KVX_EXTENSION_SPRING_B);
  auto spring = Make(record);
  KVXBaseData sweep = SubRecord("Sweep1", KVX_SWEEP_BOSS);
  const size_t from = Calls().size();
  EXPECT_EQ(spring->DoSpecialModel(&sweep), 0);

  // Exactly five sweeps, along the pieces 1, 2, 0, 3 and 4: the first loop
  // arc, the first loop curve, the coil helix, the second loop curve, the
  // second loop arc; a sweep that failed does not stop the later ones.
  const std::vector<std::string> paths = SweptPaths(from);
  ASSERT_EQ(paths.size(), 5u);
  EXPECT_EQ(paths[1], "3DSketch1");
  EXPECT_EQ(paths[2], "Helix1");
  EXPECT_EQ(paths[3], "3DSketch2");
  const nlohmann::json part = PartState();
  std::vector<std::string> order;
  for (const auto& f : part["features"]) order.push_back(f["name"]);
  const auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  EXPECT_EQ(FeatureState(paths[0])["type"], "ProfileFeature");
  EXPECT_EQ(FeatureState(paths[4])["type"], "ProfileFeature");
  EXPECT_LT(at(paths[0]), at("3DSketch1"));
  EXPECT_GT(at(paths[4]), at("3DSketch2"));
  // Each follow-on sweep starts from a circle no sweep started from: the
  // cylinder's two circles once each, then none is left.
  EXPECT_EQ(CallsOf("SketchManager.SketchUseEdge", from).size(), 2u);
}

TEST_F(Spring, EndCutGrindsTheCompressionSpringThroughBothDirections) {
  KVXSpringData record = SpringRecord(KVX_COMPRESSION_SPRING_B, 5);
  ASSERT_FALSE(record.m_cutContours.empty());
  auto spring = Make(record);
  KVXExtrudeData cut;
  cut.m_strName = "Cut1";
  cut.m_nDataType = KVX_EXTRUDE_CUT;
  const size_t from = Calls().size();
  EXPECT_EQ(spring->DoSpecialModel(&cut), 0);
  const std::vector<std::string> cuts = CallsOf("FeatureManager.FeatureCutWithStart", from);
  ASSERT_EQ(cuts.size(), 1u);
  // Through all in both directions; whether SolidWorks made the cut or
  // not, the document is rebuilt right after it.
  EXPECT_NE(cuts[0].find("\"end1\":1,\"end2\":1"), std::string::npos) << cuts[0];
  const std::vector<std::string> after = CallsOf("", from);
  const auto cutAt = std::find(after.begin(), after.end(), cuts[0]);
  ASSERT_NE(cutAt + 1, after.end());
  EXPECT_EQ(*(cutAt + 1), "ModelDoc.EditRebuild()");
  EXPECT_EQ(spring->GetModelerResult(), FeatureState("Cut1").is_null() ? KVX_MODELER_NO_FEATURE : KVX_MODELER_DONE);
}

}  // namespace
