// Shells, ribs and wraps on parts of the simulated SolidWorks: the solids
// the document makes (volumes against their closed forms), the calls and
// arguments of the feature classes, scripted failures, and models of each
// kind built end to end through the modeller and read back from STEP.
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <STEPControl_Reader.hxx>
#include <TopoDS_Shape.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modeler/featstore/KVXRibData.h"
#include "modeler/featstore/KVXShellData.h"
#include "modeler/featstore/KVXWrapData.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "modeler/swmodeler/KVXSWFeatureFactory.h"
#include "modeler/swmodeler/KVXSWFeatureManager.h"
#include "modeler/swmodeler/KVXSWRecordBodies.h"
#include "modeler/swmodeler/KVXSWRibFeature.h"
#include "modeler/swmodeler/KVXSWShellFeature.h"
#include "modeler/swmodeler/KVXSWWrapFeature.h"
#include "modeler/swmodeler/KVXSolidworksModeler.h"
#include "modeler/swmodeler/tests/sw_part.h"
#include "modeler/swmodeler/tests/test_modeler.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks_addins.h"
#include "tests/support/step_solid.h"
#include "tests/support/testsupport.h"

using namespace swtest;

namespace {

// The wrap types of the document.
constexpr int32_t kEmboss = 1, kDeboss = 2, kScribe = 3;

// A box of a x b x c, its base the rectangle (0, 0, 0)-(a, b, 0) of the
// plane z = 0 (the box lies on one side of it or the other).
constexpr double a = 0.04, b = 0.03, c = 0.02;

double PartVolume() {
  int32_t status = -1;
  Variant values;
  Part::connection().GetExtension()->GetMassProperties(0, &status, values.put());
  if (status != 0) return 0;
  double v[6];
  VariantToDoubles(v, 6, values);
  return v[3];
}

int FaceCount() {
  int n = 0;
  Variant bodies;
  ComPtr<sw::IPartDoc> part = Part::document().as<sw::IPartDoc>();
  part->GetBodies(bodies.put());
  std::vector<ComPtr<sw::IBody2>> list;
  if (bodies.vt != platform::com::VT_EMPTY) DispatchArrayToInterfaces(bodies, list);
  for (const auto& body : list) {
    int32_t count = 0;
    body->GetFaceCount(&count);
    n += count;
  }
  return n;
}

std::vector<std::string> CallsSince(size_t from) {
  const std::vector<std::string> all = sw::running()->calls();
  return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
}

bool HasCall(const std::vector<std::string>& calls, const std::string& text) {
  return std::find(calls.begin(), calls.end(), text) != calls.end();
}

size_t CountCalls(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<size_t>(
      std::count_if(calls.begin(), calls.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

// The face met first by a ray from the point along the direction, selected
// (appended) with the mark.
bool SelectFaceAlong(KVXPoint from, KVXVector dir, int32_t mark) {
  const double ray[7] = {from.m_x, from.m_y, from.m_z, dir.m_x, dir.m_y, dir.m_z, 0.001};
  Variant array;
  DoublesToVariant(ray, 7, array);
  VARIANT_BOOL hit = VARIANT_FALSE;
  Part::document()->SelectByRay(array, 2, &hit);
  if (!hit) return false;
  ComPtr<sw::ISelectionMgr> selection;
  Part::document()->GetSelectionManager(selection.put());
  int32_t count = 0;
  selection->GetSelectedObjectCount2(-1, &count);
  VARIANT_BOOL done = VARIANT_FALSE;
  selection->SetSelectedObjectMark(count, mark, 0, &done);
  return done != VARIANT_FALSE;
}

// The height of the first face met looking down at (x, y); the selection
// is left empty.
double HeightSeenFromAbove(double x, double y) {
  Part::document()->ClearSelection2(VARIANT_TRUE);
  if (!SelectFaceAlong({x, y, 1}, {0, 0, -1}, 0)) return 0;
  ComPtr<sw::ISelectionMgr> selection;
  Part::document()->GetSelectionManager(selection.put());
  ComPtr<IDispatch> object;
  selection->GetSelectedObject6(1, -1, object.put());
  Variant point;
  object.as<sw::IFace2>()->GetClosestPointOn(x, y, 1, point.put());
  double xyz[3] = {0, 0, 0};
  VariantToDoubles(xyz, 3, point);
  Part::document()->ClearSelection2(VARIANT_TRUE);
  return xyz[2];
}

// A planar face bounded by the contour.
KVXFace FaceOf(KVXContour contour) {
  KVXFace face;
  face.m_contours.push_back(std::move(contour));
  face.m_bFlag = true;
  return face;
}

// The next call of the member fails as scripted.
void FailNext(const std::string& member) {
  sw::running()->failCall(member, static_cast<unsigned>(CountCalls(sw::running()->calls(), member + "(") + 1));
}

class ShellWrap : public Part {
 protected:
  // The box, one body.
  static void Box() {
    ASSERT_TRUE(Extrude({Rectangle({0, 0, 0}, {a, 0, 0}, {0, b, 0})}, c));
    ASSERT_NEAR(PartVolume(), a * b * c, 1e-12);
  }
  // A sketch of the contours selected alone with mark 4 and the face met by
  // the ray selected with mark 1, as a wrap wants them; the sketch normal.
  static KVXVector WrapSelection(const std::vector<KVXContour>& contours, KVXPoint from, KVXVector dir) {
    ComPtr<IDispatch> plane;
    KVXVector normal;
    EXPECT_EQ(tools().DrawContourSketch(contours, {}, plane, normal), 0);
    ComPtr<sw::IFeature> sketch;
    GetLastFeature(document().get(), sketch);
    if (!sketch) {
      ADD_FAILURE() << "no sketch";
      return normal;
    }
    VARIANT_BOOL done = VARIANT_FALSE;
    sketch->Select2(VARIANT_FALSE, 4, &done);
    EXPECT_TRUE(SelectFaceAlong(from, dir, 1));
    return normal;
  }
  static ComPtr<sw::IFeature> Wrap(int32_t type, double depth, bool reverse) {
    ComPtr<sw::IFeatureManager> features;
    document()->GetFeatureManager(features.put());
    ComPtr<sw::IFeature> made;
    features->InsertWrapFeature(type, depth, reverse ? VARIANT_TRUE : VARIANT_FALSE, made.put());
    return made;
  }
};

// ---- the document's shell ----

TEST_F(ShellWrap, AShelledBoxKeepsTheVolumeOfItsWalls) {
  constexpr double t = 0.002;
  const double inside = (a - 2 * t) * (b - 2 * t);
  struct Case {
    const char* name;
    std::vector<double> faceHeights;  // ray starts above (+1) or below (-1) the box
    bool outward;
    double volume;
  };
  const Case cases[] = {
      {"one face open, inward", {1}, false, a * b * c - inside * (c - t)},
      {"one face open, outward", {1}, true, (a + 2 * t) * (b + 2 * t) * (c + t) - a * b * c},
      {"two faces open: a tube", {1, -1}, false, (a * b - inside) * c},
      {"closed, inward", {}, false, a * b * c - inside * (c - 2 * t)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    Box();
    document()->ClearSelection2(VARIANT_TRUE);
    for (double side : k.faceHeights)
      ASSERT_TRUE(SelectFaceAlong({a / 2, b / 2, side}, {0, 0, -side}, 1));
    const size_t from = sw::running()->calls().size();
    ASSERT_EQ(document()->InsertFeatureShell(t, k.outward ? VARIANT_TRUE : VARIANT_FALSE), platform::com::S_OK);
    EXPECT_EQ(LastFeatureName(), "Shell1");
    EXPECT_NEAR(PartVolume(), k.volume, 1e-9 * a * b * c);
    // The hollowed body is still the box's: its features are the box's and
    // the shell, so that the feature table still finds it.
    const nlohmann::json bodies = PartState()["bodies"];
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["features"], nlohmann::json({"Boss-Extrude1", "Shell1"}));
    const std::string args = k.outward ? R"({"outward":true,"thickness":0.002})" : R"({"outward":false,"thickness":0.002})";
    EXPECT_TRUE(HasCall(CallsSince(from), "ModelDoc.InsertFeatureShell(" + args + ")"));
  }
}

TEST_F(ShellWrap, AShellThatCannotBeMadeAddsNoFeatureAndLeavesTheBody) {
  struct Case {
    const char* name;
    double thickness;
    bool scripted;
  };
  const Case cases[] = {
      {"no thickness", 0.0, false},
      {"negative thickness", -0.002, false},
      {"thicker than half the box", 0.02, false},
      {"scripted failure", 0.002, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    Box();
    const std::string before = LastFeatureName();
    document()->ClearSelection2(VARIANT_TRUE);
    ASSERT_TRUE(SelectFaceAlong({a / 2, b / 2, 1}, {0, 0, -1}, 1));
    if (k.scripted) FailNext("ModelDoc.InsertFeatureShell");
    document()->InsertFeatureShell(k.thickness, VARIANT_FALSE);
    EXPECT_EQ(LastFeatureName(), before);
    EXPECT_NEAR(PartVolume(), a * b * c, 1e-12);
  }
}

TEST_F(ShellWrap, MassPropertiesAddTheVolumesOfEveryBody) {
  // Shells and patterns are checked by the part's volume: with two bodies it
  // was the last body's alone.
  Box();
  ASSERT_TRUE(Extrude({Rectangle({0.1, 0, 0}, {a, 0, 0}, {0, b / 2, 0})}, c, false));
  EXPECT_EQ(PartState()["bodies"].size(), 2u);
  EXPECT_NEAR(PartVolume(), 1.5 * a * b * c, 1e-12);
}

// ---- the document's wrap ----

TEST_F(ShellWrap, WrapsOnAFlatFaceAddRemoveOrSplitTheSketchedArea) {
  // A 10 x 5 mm rectangle drawn 50 mm above the base plane, wrapped onto
  // the box's face met looking down.
  constexpr double w = 0.01, h = 0.005, d = 0.001;
  const KVXContour label = Rectangle({0.01, 0.01, 0.05}, {w, 0, 0}, {0, h, 0});
  struct Case {
    const char* name;
    int32_t type;
    double volumeChange;
    int faceChange;
  };
  const Case cases[] = {
      {"emboss", kEmboss, w * h * d, 5},
      {"deboss", kDeboss, -w * h * d, 5},
      {"scribe", kScribe, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    Box();
    const int faces = FaceCount();
    const KVXVector normal = WrapSelection({label}, {0.015, 0.012, 0.05}, {0, 0, -1});
    // Projected towards the box: against the sketch normal when it points up.
    const bool reverse = normal.m_z > 0;
    ASSERT_TRUE(Wrap(k.type, d, reverse));
    EXPECT_EQ(LastFeatureName(), "Wrap1");
    EXPECT_NEAR(PartVolume() - a * b * c, k.volumeChange, 1e-6 * w * h * d);
    EXPECT_EQ(FaceCount(), faces + k.faceChange);
  }
}

TEST_F(ShellWrap, AWrapWithoutItsFaceDepthOrTypeMakesNothing) {
  const KVXContour label = Rectangle({0.01, 0.01, 0.05}, {0.01, 0, 0}, {0, 0.005, 0});
  struct Case {
    const char* name;
    int32_t type;
    double depth;
    bool selectFace;
    bool scripted;
  };
  const Case cases[] = {
      {"no face selected", kEmboss, 0.001, false, false},
      {"no depth", kDeboss, 0.0, true, false},
      {"unknown type", 0, 0.001, true, false},
      {"scripted failure", kEmboss, 0.001, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    Box();
    KVXVector normal;
    if (k.selectFace) {
      normal = WrapSelection({label}, {0.015, 0.012, 0.05}, {0, 0, -1});
    } else {
      ComPtr<IDispatch> plane;
      ASSERT_EQ(tools().DrawContourSketch({label}, {}, plane, normal), 0);
    }
    // Projected down: against the sketch normal when it points up.
    const bool reverse = normal.m_z > 0;
    if (k.scripted) FailNext("FeatureManager.InsertWrapFeature");
    EXPECT_FALSE(Wrap(k.type, k.depth, reverse));
    EXPECT_NEAR(PartVolume(), a * b * c, 1e-12);
  }
}

TEST_F(ShellWrap, AWrapOnACylinderReachesOnlyTheNearSide) {
  // A cylinder of radius 10 mm along z, 20 mm long; a strip 4 mm wide and
  // 10 mm high drawn on the plane y = 30 mm, wrapped looking along -y.
  constexpr double R = 0.01, L = 0.02, w = 0.004, h = 0.01, d = 0.001;
  const KVXContour strip = Rectangle({-w / 2, 0.03, 0.005}, {w, 0, 0}, {0, 0, h});
  // Between x = -w/2 and w/2 a layer of depth d on the circle is at least d
  // thick (in y) and at most as thick as at its edge.
  auto thickness = [](double inner, double outer, double x) {
    return std::sqrt(outer * outer - x * x) - std::sqrt(inner * inner - x * x);
  };
  struct Case {
    const char* name;
    int32_t type;
    double sign;  // + added, - removed, 0 unchanged
    double most;  // the layer's thickness at the strip's edge
    int faceChange;
  };
  const Case cases[] = {
      {"emboss", kEmboss, 1, thickness(R, R + d, w / 2), 5},
      {"deboss", kDeboss, -1, thickness(R - d, R, w / 2), 5},
      {"scribe", kScribe, 0, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    ASSERT_TRUE(Extrude({Circle({0, 0, 0}, {R, 0, 0})}, L));
    const double cylinder = PartVolume();
    ASSERT_NEAR(cylinder, M_PI * R * R * L, 1e-3 * cylinder);
    const int faces = FaceCount();
    const KVXVector normal = WrapSelection({strip}, {0, 0.03, 0.01}, {0, -1, 0});
    ASSERT_TRUE(Wrap(k.type, d, normal.m_y > 0));
    EXPECT_EQ(FaceCount(), faces + k.faceChange);
    if (k.sign == 0) {
      EXPECT_NEAR(PartVolume(), cylinder, 1e-9 * cylinder);
      continue;
    }
    const double change = k.sign * (PartVolume() - cylinder);
    EXPECT_GE(change, w * h * d * (1 - 1e-3));
    EXPECT_LE(change, w * h * k.most * (1 + 1e-3));
  }
}

TEST_F(ShellWrap, AWrapDrawnThroughTheAxisGoesToTheSideItIsProjectedTo) {
  // The strip drawn on the plane y = 0 through a cylinder's axis meets the
  // cylinder as near on both sides: the projection's direction (the sketch
  // normal, turned by reverse) picks the side, which the centre shows.
  constexpr double R = 0.01, L = 0.02, w = 0.004, h = 0.01, d = 0.001;
  const KVXContour strip = Rectangle({-w / 2, 0, 0.005}, {w, 0, 0}, {0, 0, h});
  for (double side : {1.0, -1.0}) {
    SCOPED_TRACE(side);
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    ASSERT_TRUE(Extrude({Circle({0, 0, 0}, {R, 0, 0})}, L));
    const double cylinder = PartVolume();
    const KVXVector normal = WrapSelection({strip}, {0, 0, 0.01}, {0, side, 0});
    ASSERT_TRUE(Wrap(kEmboss, d, normal.m_y * side < 0));
    const double added = PartVolume() - cylinder;
    EXPECT_GT(added, w * h * d * (1 - 1e-3));
    EXPECT_LT(added, 2 * w * h * d);  // one side only
    int32_t status = -1;
    Variant values;
    connection().GetExtension()->GetMassProperties(0, &status, values.put());
    double mass[6];
    VariantToDoubles(mass, 6, values);
    EXPECT_GT(mass[1] * side, 0);
  }
}

// ---- the feature classes ----

class ShellWrapFeatures : public ShellWrap {
 protected:
  KVXSWFeatureManager manager_;
};

TEST_F(ShellWrapFeatures, TheShellSelectsTheRecordsFacesAndAsksForAnInwardShell) {
  Box();
  // The face on top of the box (whichever side of z = 0 it lies) and one
  // that the part does not have.
  const double topZ = HeightSeenFromAbove(a / 2, b / 2);
  KVXShellData record;
  record.m_strName = "Hollow";
  record.m_dThickness = 0.002;
  record.m_bOption1444 = true;  // not used: always inward
  record.m_vecFaces = {FaceOf(Rectangle({0, 0, topZ}, {a, 0, 0}, {0, b, 0})),
                       FaceOf(Rectangle({1, 1, 1}, {0.01, 0, 0}, {0, 0.01, 0}))};
  KVXSWShellFeature shell(&manager_);
  ASSERT_TRUE(shell.InitializeData(&record));
  const size_t from = sw::running()->calls().size();
  EXPECT_EQ(shell.DoFeature(), 1);
  EXPECT_EQ(shell.GetModelerResult(), KVX_MODELER_DONE);
  EXPECT_EQ(LastFeatureName(), "Hollow");
  const auto calls = CallsSince(from);
  EXPECT_TRUE(HasCall(calls, "ModelDoc.ClearSelection()"));
  EXPECT_EQ(CountCalls(calls, "Face.Select(append, mark 1)"), 1u);
  EXPECT_TRUE(HasCall(calls, R"(ModelDoc.InsertFeatureShell({"outward":false,"thickness":0.002}))"));
  EXPECT_NEAR(PartVolume(), a * b * c - (a - 0.004) * (b - 0.004) * (c - 0.002), 1e-9 * a * b * c);
}

TEST_F(ShellWrapFeatures, AShellThatSolidWorksRefusesDoesNotTakeTheNameOfTheFeatureBefore) {
  // The document's shell answers no feature, so the feature added last
  // tells whether one was made: after a refused shell it is still the box,
  // which must keep its name.
  Box();
  const std::string box = LastFeatureName();
  struct Case {
    const char* name;
    std::vector<KVXFace> faces;
    bool scripted;
    int result;
    KVXModelerResult modeler;
  };
  const Case cases[] = {
      {"faces named by text only", {}, false, -1, KVX_MODELER_BUILDING},
      {"scripted failure", {FaceOf(Rectangle({0, 0, 0}, {a, 0, 0}, {0, b, 0}))}, true, 1, KVX_MODELER_NO_FEATURE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    KVXShellData record;
    record.m_strName = "Hollow";
    record.m_strFaceText = "top";
    record.m_dThickness = 0.002;
    record.m_vecFaces = k.faces;
    if (k.scripted) FailNext("ModelDoc.InsertFeatureShell");
    KVXSWShellFeature shell(&manager_);
    ASSERT_TRUE(shell.InitializeData(&record));
    EXPECT_EQ(shell.DoFeature(), k.result);
    EXPECT_EQ(shell.GetModelerResult(), k.modeler);
    EXPECT_EQ(LastFeatureName(), box);
  }
  // No face found and two boxes: a shell with no face removed does not know
  // which body to hollow.
  ASSERT_TRUE(Extrude({Rectangle({0.1, 0, 0}, {a, 0, 0}, {0, b, 0})}, c, false));
  ASSERT_NEAR(PartVolume(), 2 * a * b * c, 1e-12);
  KVXShellData record;
  record.m_strName = "Hollow";
  record.m_dThickness = 0.002;
  record.m_vecFaces = {FaceOf(Rectangle({1, 1, 1}, {0.01, 0, 0}, {0, 0.01, 0}))};
  KVXSWShellFeature shell(&manager_);
  ASSERT_TRUE(shell.InitializeData(&record));
  EXPECT_EQ(shell.DoFeature(), 1);
  EXPECT_EQ(shell.GetModelerResult(), KVX_MODELER_NO_FEATURE);
  EXPECT_NEAR(PartVolume(), 2 * a * b * c, 1e-12);
}

// Two walls 50 mm apart standing on a plate; a rib drawn on the inner face
// of the left wall grows across to the right one.
class Ribs : public ShellWrapFeatures {
 protected:
  static constexpr double kWall = 0.005, kGap = 0.05, kDepth = 0.02, kHeight = 0.03;
  void Walls() {
    ASSERT_TRUE(Extrude({Rectangle({0, 0, 0}, {2 * kWall + kGap, 0, 0}, {0, kDepth, 0})}, kWall));
    ASSERT_TRUE(Extrude({Rectangle({0, 0, 0}, {kWall, 0, 0}, {0, kDepth, 0})}, kHeight));
    ASSERT_TRUE(Extrude({Rectangle({kWall + kGap, 0, 0}, {kWall, 0, 0}, {0, kDepth, 0})}, kHeight));
    walls_ = PartVolume();
  }
  // The profile: 10 mm wide and 20 mm high on the plane x (the left wall's
  // inner face unless told), starting where the walls stand on the plate
  // (whichever side of z = 0).
  KVXRibData Record(KVXVector direction, double x = kWall) {
    const double z0 = Side() * kWall, z1 = Side() * (kHeight - 0.005);
    KVXRibData record;
    record.m_strName = "Web";
    record.m_vecDir = direction;
    record.m_face = FaceOf(Rectangle({x, 0.005, z0}, {0, 0.01, 0}, {0, 0, z1 - z0}));
    return record;
  }
  // +1 when the extrusions went up from z = 0, -1 when down.
  static double Side() { return HeightSeenFromAbove(0.001, 0.001) > 0 ? 1 : -1; }
  double walls_ = 0;
};

TEST_F(Ribs, ARibAlongOrAgainstTheSketchNormalGrowsUpToTheNextWall) {
  Walls();
  // The profile's plane x = 5 mm: its normal is +x or -x; the record's
  // direction +x points at the right wall either way.
  KVXRibData record = Record({1, 0, 0});
  KVXSWRibFeature rib(&manager_);
  ASSERT_TRUE(rib.InitializeData(&record));
  const size_t from = sw::running()->calls().size();
  EXPECT_EQ(rib.DoFeature(), 1);
  EXPECT_EQ(rib.GetModelerResult(), KVX_MODELER_DONE);
  EXPECT_EQ(LastFeatureName(), "Web");
  EXPECT_NEAR(PartVolume() - walls_, 0.01 * 0.02 * kGap, 1e-9);
  const auto calls = CallsSince(from);
  ASSERT_EQ(CountCalls(calls, "FeatureManager.FeatureExtrusion("), 1u);
  const auto extrusion = *std::find_if(calls.begin(), calls.end(), [](const std::string& s) {
    return s.rfind("FeatureManager.FeatureExtrusion(", 0) == 0;
  });
  const std::string prefix = "FeatureManager.FeatureExtrusion(";
  const nlohmann::json args =
      nlohmann::json::parse(extrusion.substr(prefix.size(), extrusion.size() - prefix.size() - 1));
  EXPECT_EQ(args["singleEnded"], true);
  EXPECT_EQ(args["flip"], false);
  EXPECT_EQ(args["end1"], 2);
  EXPECT_EQ(args["end2"], 0);
  EXPECT_EQ(args["depth1"], 0.0);
  EXPECT_EQ(args["merge"], true);
  EXPECT_EQ(args["useFeatureScope"], true);
  EXPECT_EQ(args["autoSelect"], true);
  EXPECT_EQ(args["start"], 0);
  // The sketch was selected alone-appended with mark 0 before the call.
  EXPECT_EQ(CountCalls(calls, "Feature.Select2("), 1u);
  for (const auto& call : calls)
    if (call.rfind("Feature.Select2(", 0) == 0) {
      EXPECT_NE(call.find("append, mark 0"), std::string::npos) << call;
    }
}

TEST_F(Ribs, TheRibsReverseFollowsTheDirectionAndAnyOtherDirectionMakesNoCall) {
  struct Case {
    const char* name;
    double sign;       // of the direction along the sketch normal; 0: across it
    double tilt;       // added across the normal
    bool made;
  };
  const Case cases[] = {
      {"along the normal", 1, 0, true},
      {"against the normal", -1, 0, true},
      {"within the tolerance of the normal", 1, 0.0009, true},
      {"at an angle", 1, 0.01, false},
      {"across the normal", 0, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    Walls();
    // Learn the sketch normal from a first drawing of the profile.
    KVXRibData probe = Record({1, 0, 0});
    ComPtr<IDispatch> plane;
    KVXVector normal;
    ASSERT_EQ(tools().DrawContourSketch(probe.m_face.m_contours, {}, plane, normal), 0);
    KVXRibData record = Record({k.sign * normal.m_x, k.tilt, 0});
    KVXSWRibFeature rib(&manager_);
    ASSERT_TRUE(rib.InitializeData(&record));
    const size_t from = sw::running()->calls().size();
    EXPECT_EQ(rib.DoFeature(), k.made ? 1 : 0);
    EXPECT_EQ(rib.GetModelerResult(), k.made ? KVX_MODELER_DONE : KVX_MODELER_NO_FEATURE);
    const auto calls = CallsSince(from);
    EXPECT_EQ(CountCalls(calls, "FeatureManager.FeatureExtrusion("), k.made ? 1u : 0u);
    for (const auto& call : calls)
      if (call.rfind("FeatureManager.FeatureExtrusion(", 0) == 0) {
        EXPECT_NE(call.find(k.sign > 0 ? R"("reverse":false)" : R"("reverse":true)"), std::string::npos) << call;
      }
  }
}

TEST_F(Ribs, ARibWhoseSketchOrExtrusionFailsReportsNoFeature) {
  struct Case {
    const char* name;
    const char* failing;  // the call that fails as scripted, or null
    double x;             // the profile's plane
    size_t extrusions;
    KVXModelerResult modeler;
  };
  const Case cases[] = {
      {"the sketch is not selected", "Feature.Select2", kWall, 0, KVX_MODELER_BUILDING},
      {"the extrusion fails", "FeatureManager.FeatureExtrusion", kWall, 1, KVX_MODELER_NO_FEATURE},
      {"no face up to next: drawn on the right wall's outer face", nullptr, 2 * kWall + kGap, 1,
       KVX_MODELER_NO_FEATURE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    Walls();
    KVXRibData record = Record({1, 0, 0}, k.x);
    if (k.failing) FailNext(k.failing);
    KVXSWRibFeature rib(&manager_);
    ASSERT_TRUE(rib.InitializeData(&record));
    const size_t from = sw::running()->calls().size();
    EXPECT_EQ(rib.DoFeature(), 0);
    EXPECT_EQ(rib.GetModelerResult(), k.modeler);
    EXPECT_EQ(CountCalls(CallsSince(from), "FeatureManager.FeatureExtrusion("), k.extrusions);
    EXPECT_NEAR(PartVolume(), walls_, 1e-12);
  }
  // A profile with nothing to draw makes no sketch and no call.
  KVXRibData empty;
  empty.m_vecDir = {1, 0, 0};
  KVXSWRibFeature none(&manager_);
  ASSERT_TRUE(none.InitializeData(&empty));
  const size_t from = sw::running()->calls().size();
  EXPECT_EQ(none.DoFeature(), 0);
  EXPECT_EQ(CountCalls(CallsSince(from), "FeatureManager.FeatureExtrusion("), 0u);
}

TEST_F(ShellWrapFeatures, TheWrapFindsItsFaceAlongOrAgainstTheDirectionAndAsksForTypeOne) {
  struct Case {
    const char* name;
    double sketchZ;     // the label's plane
    KVXVector direction;
    int wrapType;       // the record's, not used
    int result;
    bool made;
    int rays;
  };
  const Case cases[] = {
      {"face ahead", 0.05, {0, 0, -1}, 0, 1, true, 1},
      {"face behind: the second ray", 0.05, {0, 0, 1}, 1, 1, true, 2},
      {"no face either way", 0.05, {1, 0, 0}, 1, -1, false, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
    connection().RecordEntities();
    Box();
    KVXWrapData record;
    record.m_strName = "Label";
    record.m_vecContours = {Rectangle({0.01, 0.01, k.sketchZ}, {0.01, 0, 0}, {0, 0.005, 0})};
    record.m_vecDir = k.direction;
    record.m_dLength = 0.001;
    record.m_nWrapType = k.wrapType;
    KVXSWWrapFeature wrap(&manager_);
    ASSERT_TRUE(wrap.InitializeData(&record));
    const size_t from = sw::running()->calls().size();
    EXPECT_EQ(wrap.CreateFeature(), k.result);
    const auto calls = CallsSince(from);
    EXPECT_EQ(CountCalls(calls, "ModelDoc.SelectByRay("), static_cast<size_t>(k.rays));
    EXPECT_EQ(CountCalls(calls, "FeatureManager.InsertWrapFeature("), k.made ? 1u : 0u);
    if (!k.made) {
      // The sketch stays selected with mark 4.
      EXPECT_EQ(SelectedCount(4), 1);
      continue;
    }
    EXPECT_EQ(wrap.GetModelerResult(), KVX_MODELER_DONE);
    EXPECT_EQ(LastFeatureName(), "Label");
    EXPECT_TRUE(HasCall(calls, "SelectionMgr.SetSelectedObjectMark(2, 1, 0)"));
    std::string wrapCall;
    for (const auto& call : calls)
      if (call.rfind("FeatureManager.InsertWrapFeature(", 0) == 0) wrapCall = call;
    EXPECT_NE(wrapCall.find(R"("type":1)"), std::string::npos) << wrapCall;
    EXPECT_NE(wrapCall.find(R"("depth":0.001)"), std::string::npos) << wrapCall;
    EXPECT_NEAR(PartVolume(), a * b * c + 0.01 * 0.005 * 0.001, 1e-12);
  }
}

TEST_F(ShellWrapFeatures, TheWrapIsReversedExactlyWhenTheDirectionOpposesTheSketchNormal) {
  Box();
  const KVXContour label = Rectangle({0.01, 0.01, 0.05}, {0.01, 0, 0}, {0, 0.005, 0});
  ComPtr<IDispatch> plane;
  KVXVector normal;
  ASSERT_EQ(tools().DrawContourSketch({label}, {}, plane, normal), 0);
  for (double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    KVXWrapData record;
    record.m_strName = sign > 0 ? "Along" : "Against";
    record.m_vecContours = {label};
    record.m_vecDir = normal * sign;
    record.m_dLength = 0.001;
    KVXSWWrapFeature wrap(&manager_);
    ASSERT_TRUE(wrap.InitializeData(&record));
    const size_t from = sw::running()->calls().size();
    wrap.CreateFeature();
    std::string wrapCall;
    for (const auto& call : CallsSince(from))
      if (call.rfind("FeatureManager.InsertWrapFeature(", 0) == 0) wrapCall = call;
    EXPECT_NE(wrapCall.find(sign > 0 ? R"("reverse":false)" : R"("reverse":true)"), std::string::npos) << wrapCall;
  }
}

TEST_F(ShellWrapFeatures, AWrapWithoutContoursOrPointsStopsBeforeAnyCall) {
  Box();
  KVXWrapData none;
  none.m_strName = "Nothing";
  none.m_vecDir = {0, 0, -1};
  KVXSWWrapFeature wrap(&manager_);
  ASSERT_TRUE(wrap.InitializeData(&none));
  const size_t from = sw::running()->calls().size();
  EXPECT_EQ(wrap.DoFeature(), -1);
  EXPECT_EQ(CountCalls(CallsSince(from), "FeatureManager.InsertWrapFeature("), 0u);
  // A wrap that SolidWorks refuses: still 1, with no feature.
  KVXWrapData record;
  record.m_strName = "Label";
  record.m_vecContours = {Rectangle({0.01, 0.01, 0.05}, {0.01, 0, 0}, {0, 0.005, 0})};
  record.m_vecDir = {0, 0, -1};
  record.m_dLength = 0.001;
  FailNext("FeatureManager.InsertWrapFeature");
  KVXSWWrapFeature refused(&manager_);
  ASSERT_TRUE(refused.InitializeData(&record));
  EXPECT_EQ(refused.DoFeature(), 1);
  EXPECT_EQ(refused.GetModelerResult(), KVX_MODELER_NO_FEATURE);
  EXPECT_NEAR(PartVolume(), a * b * c, 1e-12);
}

// ---- models through the modeller ----

// The prisms of the base records (data type 1): contours and depth by name.
std::map<std::string, std::pair<std::vector<KVXContour>, double>> g_prisms;

class PrismFeature : public KVXBaseFeature {
 public:
  using KVXBaseFeature::KVXBaseFeature;
  bool InitializeData(const KVXBaseData* data) override {
    if (!KVXBaseFeature::InitializeData(data)) return false;
    m_record = *data;
    return true;
  }
  int DoFeature() override {
    const auto& prism = g_prisms.at(m_strName);
    ComPtr<sw::IFeature> made = Part::Extrude(prism.first, prism.second);
    if (!made) return -1;
    NameFeature(made.get(), &m_record, GetFeatureManager());
    return 1;
  }

 private:
  KVXBaseData m_record;
};

// The SolidWorks factory, with prisms for data type 1.
class PrismModeler : public swtest::TestModeler {
 public:
  PrismModeler()
      : TestModeler([](KVXDataType type, KVXBaseFeatureManager* manager) -> KVXBaseFeature* {
          return type == KVX_EXTRUDE_BOSS ? new PrismFeature(manager) : nullptr;
        }) {}
};

KVXBaseData Prism(const char* name, std::vector<KVXContour> contours, double depth) {
  g_prisms[name] = {std::move(contours), depth};
  KVXBaseData record;
  record.m_strName = name;
  record.m_nDataType = KVX_EXTRUDE_BOSS;
  return record;
}

// Builds the records, checks every feature was made and writes the part as
// STEP; the volume the kernel reads back (-1 when not read).
double BuildAndReadBack(std::vector<KVXBaseData*> records) {
  kvxtest::TempDir folder;
  PrismModeler modeler;
  std::vector<KVXFace*> faces;
  std::vector<KVXColor> colors;
  bool exportColor = false;
  EXPECT_TRUE(modeler.InitializeData(records, {}, colors, exportColor, faces, colors, nullptr));
  EXPECT_TRUE(modeler.DoCreate());
  for (const KVXBaseData* record : records) {
    KVXBaseFeature* feature = modeler.Manager()->GetFeatureByName(record->m_strName);
    EXPECT_TRUE(feature) << record->m_strName;
    if (feature && feature->GetFeatureType() != KVX_EXTRUDE_BOSS) {
      EXPECT_EQ(feature->GetModelerResult(), KVX_MODELER_DONE) << record->m_strName;
    }
  }
  const std::wstring step = platform::base::fromHostPath(folder.str() + "/model.step");
  if (!modeler.ExportStep(platform::base::wideToGbk(step).c_str())) return -1;
  STEPControl_Reader reader;
  if (reader.ReadFile(platform::base::toHostPath(step).c_str()) != IFSelect_RetDone) return -1;
  if (reader.TransferRoots() <= 0) return -1;
  GProp_GProps props;
  BRepGProp::VolumeProperties(reader.OneShape(), props);
  return props.Mass();
}

class ShellWrapModels : public Part {
 protected:
  void SetUp() override {}  // the modeller opens its own part
  void TearDown() override { connection().Reset(); }
};

TEST_F(ShellWrapModels, AShelledCupIsBuiltAndWritten) {
  KVXBaseData box = Prism("Cup", {Rectangle({0, 0, 0}, {a, 0, 0}, {0, b, 0})}, c);
  // The face to remove: either end of the box (the extrusion goes one way
  // or the other from z = 0); the one that is not a face is left out.
  KVXShellData shell;
  shell.m_strName = "Hollow";
  shell.m_dThickness = 0.002;
  shell.m_vecFaces = {FaceOf(Rectangle({0, 0, c}, {a, 0, 0}, {0, b, 0})),
                      FaceOf(Rectangle({0, 0, -c}, {a, 0, 0}, {0, b, 0}))};
  const double volume = BuildAndReadBack({&box, &shell});
  EXPECT_NEAR(volume, a * b * c - (a - 0.004) * (b - 0.004) * (c - 0.002), 1e-9 * a * b * c);
}

TEST_F(ShellWrapModels, TwoWallsJoinedByARibAreBuiltAndWritten) {
  // Two walls 50 mm apart, extruded from z = 0 (up or down); the rib's
  // profile on the left wall's inner face spans z = 0, so that part of it
  // faces the right wall whichever way the walls went, and grows up to it.
  constexpr double wall = 0.005, gap = 0.05, depth = 0.02, height = 0.03;
  KVXBaseData left = Prism("Left", {Rectangle({0, 0, 0}, {wall, 0, 0}, {0, depth, 0})}, height);
  KVXBaseData right = Prism("Right", {Rectangle({wall + gap, 0, 0}, {wall, 0, 0}, {0, depth, 0})}, height);
  KVXRibData rib;
  rib.m_strName = "Web";
  rib.m_vecDir = {1, 0, 0};
  rib.m_face = FaceOf(Rectangle({wall, 0.005, -0.008}, {0, 0.01, 0}, {0, 0, 0.02}));
  const double volume = BuildAndReadBack({&left, &right, &rib});
  EXPECT_NEAR(volume, 2 * wall * depth * height + 0.01 * 0.02 * gap, 1e-12);
}

TEST_F(ShellWrapModels, ALabelledBoxIsBuiltAndWritten) {
  KVXBaseData box = Prism("Box", {Rectangle({0, 0, 0}, {a, 0, 0}, {0, b, 0})}, c);
  KVXWrapData label;
  label.m_strName = "Label";
  label.m_vecContours = {Rectangle({0.01, 0.01, 0.05}, {0.01, 0, 0}, {0, 0.005, 0})};
  label.m_vecDir = {0, 0, -1};
  label.m_dLength = 0.001;
  const double volume = BuildAndReadBack({&box, &label});
  EXPECT_NEAR(volume, a * b * c + 0.01 * 0.005 * 0.001, 1e-12);
}

// The gallery's shelled box: a 20 mm cube hollowed to walls of t mm, its
// top face open, 20^3 - (20 - 2t)^2 (20 - t) mm3; built by the modeller
// that GetModeler gives from the file with its thickness set, and driven to
// other thicknesses through the shell's dimension and a rebuild.
class ShelledBoxFile {
 public:
  // Builds the file with walls of `t` mm; false when the build fails.
  bool Build(double t) {
    if (!document_.ReadXML(platform::base::fromHostPathA(
            kvxtest::sourcePath("modeler/swmodeler/tests/data/gallery/shell_box.xml"))))
      return false;
    bool set = false;
    for (KVXBaseData* record : document_.m_records)
      if (auto* shell = dynamic_cast<KVXShellData*>(record)) {
        shell->m_dThickness = t / 1000;
        set = true;
      }
    if (!set) return false;
    if (!modeler_->InitializeData(document_.m_records, document_.m_featureTable, document_.m_groupColors,
                                  document_.m_bColor, document_.m_faces, document_.m_faceColors,
                                  document_.m_pSpecialModel))
      return false;
    return modeler_->DoCreate();
  }
  // The part the build left open (the modeller lets go of it).
  static ComPtr<sw::IModelDoc2> Active() {
    ComPtr<sw::IModelDoc2> part;
    Part::connection().GetApplication()->get_IActiveDoc2(part.put());
    return part;
  }
  // Drives the shell's thickness to `t` mm and rebuilds the part; the
  // rebuild's answer.
  static bool Drive(double t) {
    auto addins = Active().as<sw::IModelDocAddins>();
    if (!addins) return false;
    ComPtr<IDispatch> found;
    addins->Parameter(Bstr(L"D1@Hollow").get(), found.put());
    auto dimension = found.as<sw::IDimension>();
    if (!dimension) return false;
    int32_t answer = -1;
    Variant configurations;
    dimension->SetValue3(t, sw::kThisConfiguration, configurations, &answer);
    if (answer != sw::kSetValueSuccessful) return false;
    VARIANT_BOOL rebuilt = VARIANT_FALSE;
    addins->EditRebuild3(&rebuilt);
    return rebuilt != VARIANT_FALSE;
  }
  // The part saved as STEP (it stays open) and read back in millimetres.
  static kvxtest::StepSolid ReadBack() {
    kvxtest::StepSolid solid;
    kvxtest::TempDir folder;
    const std::string host = folder.str() + "/box.step";
    int32_t errors = 0, warnings = 0;
    VARIANT_BOOL saved = VARIANT_FALSE;
    Active()->SaveAs(Bstr(platform::base::fromHostPath(host)).get(), 0, 0, &errors, &warnings, &saved);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(kvxtest::ReadStepSolid(host, solid, "MM"));
    return solid;
  }

 private:
  KVXXMLOperation document_;
  std::unique_ptr<KVXModeler> modeler_{GetModeler()};
};

double OpenBox(double t) { return 8000 - (20 - 2 * t) * (20 - 2 * t) * (20 - t); }

// The part's volume (mm3), its read-back and the read-back's tolerances
// agree with walls of `t` mm.
void ExpectWallsOf(double t) {
  SCOPED_TRACE("walls of " + std::to_string(t) + " mm");
  const kvxtest::StepSolid solid = ShelledBoxFile::ReadBack();
  EXPECT_NEAR(Part::PartState().value("volume", 0.0) * 1e9, OpenBox(t), 1e-6 * OpenBox(t));
  EXPECT_EQ(solid.solids, 1);
  EXPECT_TRUE(solid.valid);
  EXPECT_NEAR(solid.volume, OpenBox(t), 1e-6 * OpenBox(t));
  // Far below the wall: a tolerance near it lets the kernel see the
  // wall's two sides as one.
  EXPECT_LT(solid.tolerance, 0.01 * t);
}

TEST_F(ShellWrapModels, AThinShellIsExactFromItsFileAndAfterARebuildToIt) {
  for (double t : {0.2, 0.5, 1.0, 2.0}) {
    SCOPED_TRACE("built from the file at " + std::to_string(t) + " mm");
    {
      ShelledBoxFile file;
      ASSERT_TRUE(file.Build(t));
      ExpectWallsOf(t);
      // Driven to 2 mm and back: the rebuild makes what the file made.
      EXPECT_TRUE(ShelledBoxFile::Drive(2));
      ExpectWallsOf(2);
      EXPECT_TRUE(ShelledBoxFile::Drive(t));
      ExpectWallsOf(t);
    }
    connection().Reset();
  }
}

}  // namespace
