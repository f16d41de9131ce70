// The simulated SolidWorks's revolves, fillets, chamfers and combines on the
// geometry kernel: volumes against closed forms, the side a revolve turns
// to, bodies that keep their history, and the selections and values it
// refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_addins.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/safearray.h"

namespace pc = platform::com;
namespace sim = platform::cad::sldworks;
using pc::ComPtr;
using pc::VARIANT_BOOL;

namespace {

constexpr double kPi = std::numbers::pi;
// Short names for the COM booleans, which keep the long argument lists below readable.
constexpr VARIANT_BOOL T = pc::VARIANT_TRUE;
constexpr VARIANT_BOOL F = pc::VARIANT_FALSE;

// Owns a BSTR for the length of a scope, so a string argument is freed after the call that takes
// it.
struct Text {
  explicit Text(std::wstring_view text) : s(pc::allocString(text)) {}
  ~Text() { pc::freeString(s); }
  pc::BSTR s;
};

// A new part of the running program with its managers, and the few steps
// the tests build from.
class Shapes : public ::testing::Test {
 protected:
  // Installs and starts a fresh simulated program and reaches it through the running-object
  // lookup, as a COM client would. It then opens a new part from the default part template and
  // keeps its extension, sketch and feature managers for the helpers.
  void SetUp() override {
    sim::install({L"SldWorks.Application", 20, L"C:\\CAD\\SldWorks\\SLDWORKS.exe", 0});
    model_ = &sim::start();
    pc::CLSID clsid;
    ComPtr<pc::IUnknown> object;
    // The ProgID carries the version 20 installed just above, so the lookup finds that program.
    ASSERT_EQ(pc::clsidFromProgId(L"SldWorks.Application.20", &clsid), pc::S_OK);
    ASSERT_EQ(pc::getActiveObject(clsid, object.put()), pc::S_OK);
    auto app = object.as<sim::ISldWorks>();
    ASSERT_TRUE(app);
    pc::BSTR templatePath = nullptr;
    ASSERT_EQ(app->GetUserPreferenceText(sim::kPrefDefaultPartTemplate, &templatePath), pc::S_OK);
    ComPtr<pc::IDispatch> made;
    ASSERT_EQ(app->NewDocument(templatePath, 0, 0.0, 0.0, made.put()), pc::S_OK);
    // The template path is needed only by NewDocument, so it is freed straight after.
    pc::freeString(templatePath);
    doc_ = made.as<sim::IModelDoc2>();
    ASSERT_TRUE(doc_);
    ASSERT_EQ(doc_->GetExtension(ext_.put()), pc::S_OK);
    ASSERT_EQ(doc_->GetSketchManager(sketch_.put()), pc::S_OK);
    ASSERT_EQ(doc_->GetFeatureManager(features_.put()), pc::S_OK);
  }
  // Loop cases call TearDown then SetUp, so every case starts from a new part with no bodies,
  // features or logged calls left over.
  void TearDown() override { sim::uninstall(); }

  ComPtr<sim::IFeature> Last() {
    ComPtr<sim::IFeature> feature;
    ext_->GetLastFeatureAdded(feature.put());
    return feature;
  }
  // A sketch on the Front Plane (model x, y) drawn by `draw`; selected alone
  // with mark 0.
  template <class Draw>
  void Sketch(Draw draw) {
    auto part = doc_.as<sim::IPartDoc>();
    Text name(L"Front Plane");
    ComPtr<pc::IDispatch> plane;
    // FeatureByName returns an IDispatch, which is narrowed to IFeature so the plane can be
    // selected.
    part->FeatureByName(name.s, plane.put());
    VARIANT_BOOL done = F;
    doc_->ClearSelection2(T);
    plane.as<sim::IFeature>()->Select2(F, 0, &done);
    // InsertSketch toggles: the first call opens a sketch on the selected plane and the second
    // closes it, so the drawing has to sit between the two calls.
    ASSERT_EQ(doc_->InsertSketch(T), pc::S_OK);
    draw(sketch_.get());
    ASSERT_EQ(doc_->InsertSketch(T), pc::S_OK);
    doc_->ClearSelection2(T);
    // Once the sketch is closed, the newest feature is the sketch itself.
    Last()->Select2(F, 0, &done);
  }
  // Draws four lines in the z = 0 plane between the corners (x0, y0) and (x1, y1), each starting
  // where the last one ended, so together they close a loop.
  void Rectangle(double x0, double y0, double x1, double y1) {
    Sketch([&](sim::ISketchManager* s) {
      ComPtr<pc::IDispatch> seg;
      s->CreateLine(x0, y0, 0, x1, y0, 0, seg.put());
      s->CreateLine(x1, y0, 0, x1, y1, 0, seg.put());
      s->CreateLine(x1, y1, 0, x0, y1, 0, seg.put());
      s->CreateLine(x0, y1, 0, x0, y0, 0, seg.put());
    });
  }
  void Circle(double x, double y, double r) {
    Sketch([&](sim::ISketchManager* s) {
      ComPtr<pc::IDispatch> seg;
      s->CreateCircleByRadius(x, y, 0, r, seg.put());
    });
  }
  // A reference axis through two model points; the selection is left empty.
  ComPtr<sim::IFeature> Axis(double x0, double y0, double z0, double x1, double y1, double z1) {
    ComPtr<pc::IDispatch> a, b;
    doc_->ClearSelection2(T);
    // Each point goes into its own 3D sketch, opened and closed by a pair of Insert3DSketch calls.
    // The two points are then selected together, with append, for InsertAxis.
    doc_->Insert3DSketch(T);
    doc_->CreatePoint(x0, y0, z0, a.put());
    doc_->Insert3DSketch(T);
    doc_->Insert3DSketch(T);
    doc_->CreatePoint(x1, y1, z1, b.put());
    doc_->Insert3DSketch(T);
    VARIANT_BOOL done = F;
    a.as<sim::IEntity>()->Select2(T, 0, &done);
    b.as<sim::IEntity>()->Select2(T, 0, &done);
    VARIANT_BOOL made = F;
    doc_->InsertAxis(T, &made);
    doc_->ClearSelection2(T);
    // Returns null when InsertAxis reports failure, so callers can assert on the axis.
    return made ? Last() : nullptr;
  }
  // The sketch made last (mark 0) and the axis (mark 4) selected.
  void SelectProfileAndAxis(const ComPtr<sim::IFeature>& sketch, const ComPtr<sim::IFeature>& axis) {
    // Either argument may be null, which leaves that mark out of the selection. The refusal tests
    // use this to revolve with no axis selected.
    VARIANT_BOOL done = F;
    doc_->ClearSelection2(T);
    if (sketch) sketch->Select2(T, 0, &done);
    if (axis) axis->Select2(T, 4, &done);
  }
  // Only the angles, direction and type vary across the tests; the remaining revolve arguments
  // stay fixed.
  ComPtr<sim::IFeature> Revolve(double angle1, VARIANT_BOOL reverse, double angle2, int32_t type) {
    ComPtr<sim::IFeature> feature;
    features_->FeatureRevolve(angle1, reverse, angle2, type, 0, T, T, T, feature.put());
    return feature;
  }
  // Extrudes the rectangle blind to the given depth. With merge false the new box stays a body of
  // its own, as the two-body tests below check.
  ComPtr<sim::IFeature> Block(double x0, double y0, double x1, double y1, double depth, bool merge = true) {
    Rectangle(x0, y0, x1, y1);
    ComPtr<sim::IFeature> feature;
    features_->FeatureExtrusion(T, F, F, sim::kEndBlind, 0, depth, 0, F, F, F, F, 0, 0, F, F, F, F, merge ? T : F, T,
                                T, 0, 0.0, F, feature.put());
    // Cleared so that the next selection starts from nothing.
    doc_->ClearSelection2(T);
    return feature;
  }
  bool SelectEdgeAt(double x, double y, double z, int32_t mark = 1) {
    Text blank(L" "), kind(L"EDGE");
    VARIANT_BOOL done = F;
    // A blank name with the EDGE type picks the edge at the point. Append is true, so repeated
    // calls build up a selection of several edges, each with the given mark.
    ext_->SelectByID2(blank.s, kind.s, x, y, z, T, mark, nullptr, 0, &done);
    return done != 0;
  }
  // Volume and centre of the part's bodies (0 without bodies).
  double Volume(double centre[3] = nullptr) {
    int32_t status = -1;
    pc::Variant values;
    ext_->GetMassProperties(1, &status, values.put());
    // With no bodies the mass properties yield no double array: the result is 0 and centre is left
    // untouched.
    if (values.vt != (pc::VT_ARRAY | pc::VT_R8)) return 0.0;
    // The array is read as centre x, y and z, followed by the volume at index 3.
    const auto v = pc::doubleArrayValues(values.parray);
    if (centre)
      for (int i = 0; i < 3; ++i) centre[i] = v[i];
    return v[3];
  }
  std::vector<ComPtr<sim::IBody2>> Bodies() {
    pc::Variant list;
    doc_.as<sim::IPartDoc>()->GetBodies(list.put());
    std::vector<ComPtr<sim::IBody2>> out;
    if (list.vt != (pc::VT_ARRAY | pc::VT_DISPATCH)) return out;
    int32_t low = 0, high = -1;
    pc::safeArrayGetLBound(list.parray, 1, &low);
    pc::safeArrayGetUBound(list.parray, 1, &high);
    for (int32_t i = low; i <= high; ++i) {
      pc::IDispatch* element = nullptr;
      pc::safeArrayGetElement(list.parray, i, &element);
      // adopt takes over the reference held by the element copy, so each body is released exactly
      // once by its ComPtr.
      out.push_back(ComPtr<pc::IDispatch>::adopt(element).as<sim::IBody2>());
    }
    return out;
  }
  int Calls(const std::string& member) {
    int n = 0;
    // rfind from position 0 tests for a prefix. The appended parenthesis keeps
    // "FeatureManager.FeatureRevolve" from also counting FeatureRevolveCut calls.
    for (const auto& call : model_->calls()) n += call.rfind(member + "(", 0) == 0;
    return n;
  }

  // Declared first, so it is destroyed last, after every COM pointer below has been released.
  pc::ScopedInitialize com_;
  // Points into the program returned by sim::start() and is replaced on every SetUp.
  sim::Model* model_ = nullptr;
  ComPtr<sim::IModelDoc2> doc_;
  ComPtr<sim::IModelDocExtension> ext_;
  ComPtr<sim::ISketchManager> sketch_;
  ComPtr<sim::IFeatureManager> features_;
};

}  // namespace

TEST_F(Shapes, RevolvesTurnTheProfileByTheirAnglesToTheirSide) {
  // A ring section from radius 0.01 to 0.02, 0.01 high, left of the y axis;
  // turned about +y a point at x < 0 moves to z > 0.
  struct Case {
    const char* name;
    double angle1;
    VARIANT_BOOL reverse;
    double angle2;
    int32_t type;
    double turned;  // the whole angle
    int side;       // sign of the centre's z
  };
  // For two-direction revolves the whole angle is the sum of both angles, e.g. pi/2 + pi/6 =
  // 2pi/3, and the side follows the larger one. The mid-plane and full-turn cases are symmetric
  // about z = 0.
  const Case cases[] = {
      {"full turn", 2 * kPi, F, 0, 0, 2 * kPi, 0},
      {"quarter", kPi / 2, F, 0, 0, kPi / 2, 1},
      {"quarter reversed", kPi / 2, T, 0, 0, kPi / 2, -1},
      {"mid plane", kPi / 2, F, 0, 1, kPi / 2, 0},
      {"two directions", kPi / 2, F, kPi / 6, 2, 2 * kPi / 3, 1},
      {"two directions, the second larger", kPi / 6, F, kPi / 2, 2, 2 * kPi / 3, -1},
  };
  // (0.0004 - 0.0001) x 0.01 = 3e-6. A revolve through angle t sweeps t/2 of this, so a quarter
  // turn gives pi/4 x 3e-6, about 2.36e-6.
  const double ring = (0.02 * 0.02 - 0.01 * 0.01) * 0.01;  // r2^2 - r1^2 times the height
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from a new part; the first pass also discards the part the fixture set up.
    TearDown();
    SetUp();
    auto axis = Axis(0, 0, 0, 0, 1, 0);
    ASSERT_TRUE(axis);
    // x from -0.02 to -0.01 keeps the whole profile on one side of the y axis, at radii 0.01 to
    // 0.02.
    Rectangle(-0.02, 0, -0.01, 0.01);
    SelectProfileAndAxis(Last(), axis);
    auto made = Revolve(c.angle1, c.reverse, c.angle2, c.type);
    ASSERT_TRUE(made);
    double centre[3];
    EXPECT_NEAR(Volume(centre), c.turned / 2 * ring, 1e-12);
    if (c.side == 0) {
      EXPECT_NEAR(centre[2], 0.0, 1e-9);
    } else {
      // The sign check needs only a clear margin from zero, not the exact centroid.
      EXPECT_GT(centre[2] * c.side, 1e-4);
    }
    pc::BSTR type = nullptr;
    made->GetTypeName2(&type);
    // The same type name is expected whatever the direction or revolve type.
    EXPECT_EQ(std::wstring(pc::stringView(type)), L"Revolution");
    pc::freeString(type);
  }
}

TEST_F(Shapes, ACircleTurnedAboutAnAxisOffItIsATorusAndARevolvedCutCutsAGroove) {
  // Torus: tube radius 0.005 at 0.02 from the axis, 2 pi^2 R r^2.
  auto axis = Axis(0, 0, 0, 0, 1, 0);
  // The circle's centre is 0.02 from the y axis and its radius 0.005, so it stays off the axis.
  // Volume 2 x pi^2 x 0.02 x 0.005^2 is about 9.87e-6.
  Circle(0.02, 0, 0.005);
  SelectProfileAndAxis(Last(), axis);
  ASSERT_TRUE(Revolve(2 * kPi, F, 0, 0));
  EXPECT_NEAR(Volume(), 2 * kPi * kPi * 0.02 * 0.005 * 0.005, 1e-11);

  // A cylinder of radius 0.02 and height 0.01 about x, with a groove
  // 0.005 deep and 0.004 wide turned out of it.
  TearDown();
  SetUp();
  auto xAxis = Axis(0, 0, 0, 1, 0, 0);
  // Spans 0 to 0.01 along x and up to 0.02 in y; turned about x, it makes a cylinder of radius
  // 0.02 and length 0.01.
  Rectangle(0, 0, 0.01, 0.02);
  SelectProfileAndAxis(Last(), xAxis);
  ASSERT_TRUE(Revolve(2 * kPi, F, 0, 0));
  const double cylinder = kPi * 0.02 * 0.02 * 0.01;
  EXPECT_NEAR(Volume(), cylinder, 1e-11);
  // The cut profile runs from y 0.015 to 0.025, past the 0.02 radius. Only the ring from 0.015 to
  // 0.02 over width 0.004 is removed: pi x (0.0004 - 0.000225) x 0.004, about 2.2e-6.
  Rectangle(0.003, 0.015, 0.007, 0.025);
  SelectProfileAndAxis(Last(), xAxis);
  ComPtr<sim::IFeature> cut;
  features_->FeatureRevolveCut(2 * kPi, F, 0, 0, 0, T, T, cut.put());
  ASSERT_TRUE(cut);
  EXPECT_NEAR(Volume(), cylinder - kPi * (0.02 * 0.02 - 0.015 * 0.015) * 0.004, 1e-11);
  // The groove runs all the way round without splitting the cylinder, so one body remains.
  EXPECT_EQ(Bodies().size(), 1u);
}

TEST_F(Shapes, ARevolveMadeAgainAtANewAngleKeepsItsProfileAndAxis) {
  // Half a torus (tube radius 0.005 at 0.02 from the axis), then a whole one
  // once its angle dimension (degrees) is driven to 360 and the part rebuilt.
  auto axis = Axis(0, 0, 0, 0, 1, 0);
  Circle(0.02, 0, 0.005);
  SelectProfileAndAxis(Last(), axis);
  ASSERT_TRUE(Revolve(kPi, F, 0, 0));
  const double torus = 2 * kPi * kPi * 0.02 * 0.005 * 0.005;
  EXPECT_NEAR(Volume(), torus / 2, 1e-11);
  auto addins = doc_.as<sim::IModelDocAddins>();
  // Parameter names take the form dimension@feature. D1 of Revolve1 reads in degrees: 180 for the
  // half turn that was given in radians as pi.
  Text name(L"D1@Revolve1");
  ComPtr<pc::IDispatch> found;
  addins->Parameter(name.s, found.put());
  auto angle = found.as<sim::IDimension>();
  ASSERT_TRUE(angle);
  double degrees = 0;
  angle->GetValue2(nullptr, &degrees);
  EXPECT_NEAR(degrees, 180, 1e-9);
  int32_t result = -1;
  pc::Variant configurations;
  angle->SetValue3(360, sim::kThisConfiguration, configurations, &result);
  VARIANT_BOOL rebuilt = F;
  // The new value changes the solid only once the part is rebuilt.
  addins->EditRebuild3(&rebuilt);
  ASSERT_TRUE(rebuilt);
  EXPECT_NEAR(Volume(), torus, 1e-11);
}

TEST_F(Shapes, RevolvesThatCannotBeMadeGiveNoFeature) {
  struct Case {
    const char* name;
    bool withAxis;
    double x0, x1;  // the profile's x range (the axis is y)
    double angle;
    bool cut;
    bool scripted;
  };
  // Each case is refused for one reason alone: no axis, a profile straddling the axis (x from
  // -0.01 to 0.01), a zero angle, a cut with nothing to cut, or a call scripted to fail.
  const Case cases[] = {
      {"no axis selected", false, -0.02, -0.01, kPi, false, false},
      {"a profile across the axis", true, -0.01, 0.01, kPi, false, false},
      {"no angle", true, -0.02, -0.01, 0.0, false, false},
      {"a cut with no body", true, -0.02, -0.01, kPi, true, false},
      {"a scripted failure", true, -0.02, -0.01, kPi, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const char* member = c.cut ? "FeatureManager.FeatureRevolveCut" : "FeatureManager.FeatureRevolve";
    // Set before the revolve is attempted, so the scripted case's call to that member fails.
    if (c.scripted) model_->failCall(member, 1);
    auto axis = c.withAxis ? Axis(0, 0, 0, 0, 1, 0) : nullptr;
    Rectangle(c.x0, 0, c.x1, 0.01);
    SelectProfileAndAxis(Last(), axis);
    ComPtr<sim::IFeature> made;
    if (c.cut)
      features_->FeatureRevolveCut(c.angle, F, 0, 0, 0, T, T, made.put());
    else
      made = Revolve(c.angle, F, 0, 0);
    EXPECT_FALSE(made);
    EXPECT_TRUE(Bodies().empty());
    EXPECT_EQ(Calls(member), 1);  // logged all the same
  }
}

TEST_F(Shapes, FilletsAndChamfersTakeTheirClosedFormsOffABoxEdge) {
  // A 0.1 cube; its edge along z at x = y = 0.1 is rounded or bevelled.
  constexpr double a = 0.1;
  struct Case {
    const char* name;
    bool fillet;
    int32_t chamferType;
    double width, angle, other;
    double removed;
  };
  const double r = 0.02;
  // Removed volumes for size 0.02 on an edge of length 0.1: the fillet takes (1 - pi/4) x 0.0004 x
  // 0.1, about 8.6e-6; equal distances take 2e-5; two distances half that; distance and angle uses
  // 0.02 x tan(pi/6) as its second leg, about 1.15e-5.
  const Case cases[] = {
      {"fillet", true, 0, r, 0, 0, (1 - kPi / 4) * r * r * a},
      {"equal distances", false, 2, 0.02, 0, 0.02, 0.02 * 0.02 / 2 * a},
      {"two distances", false, 2, 0.02, 0, 0.01, 0.02 * 0.01 / 2 * a},
      {"distance and angle", false, 1, 0.02, kPi / 6, 0, 0.02 * 0.02 * std::tan(kPi / 6) / 2 * a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(Block(0, 0, a, a, a));
    // The pick point is halfway up the vertical edge at x = y = 0.1.
    ASSERT_TRUE(SelectEdgeAt(a, a, a / 2));
    ComPtr<sim::IFeature> made;
    pc::Variant none;
    if (c.fillet)
      features_->FeatureFillet(195, c.width, 0, 0, none, none, none, made.put());
    else
      features_->InsertFeatureChamfer(0, c.chamferType, c.width, c.angle, c.other, 0, 0, 0, made.put());
    ASSERT_TRUE(made);
    EXPECT_NEAR(Volume(), a * a * a - c.removed, 1e-12);
    // The body keeps the extrusion that made it and adds the new feature.
    auto bodies = Bodies();
    ASSERT_EQ(bodies.size(), 1u);
    int32_t count = 0;
    bodies[0]->GetFeatureCount(&count);
    EXPECT_EQ(count, 2);
  }
}

TEST_F(Shapes, EdgesOnTwoBodiesAreChangedInOneFeatureAndThePartsVolumeIsTheirSum) {
  // merge false keeps the two boxes as separate bodies, 0.1 apart.
  ASSERT_TRUE(Block(0, 0, 0.1, 0.1, 0.1, false));
  ASSERT_TRUE(Block(0.2, 0, 0.3, 0.1, 0.1, false));
  ASSERT_EQ(Bodies().size(), 2u);
  ASSERT_TRUE(SelectEdgeAt(0.1, 0.1, 0.05));
  ASSERT_TRUE(SelectEdgeAt(0.3, 0.1, 0.05));
  ComPtr<sim::IFeature> made;
  // Applies one chamfer of 0.01 to both selected edges, one on each body. Each 0.001 box loses
  // 0.01^2 / 2 x 0.1 = 5e-6, giving 0.00199 in all.
  features_->InsertFeatureChamfer(4, 2, 0.01, 0, 0.01, 0, 0, 0, made.put());
  ASSERT_TRUE(made);
  EXPECT_NEAR(Volume(), 2 * (0.001 - 0.01 * 0.01 / 2 * 0.1), 1e-12);
  EXPECT_EQ(Bodies().size(), 2u);
}

TEST_F(Shapes, FilletsAndChamfersThatCannotBeMadeGiveNoFeature) {
  struct Case {
    const char* name;
    bool selectEdge;
    bool fillet;
    int32_t chamferType;
    double size;
    bool scripted;
  };
  // The block is 0.1 on a side, so a fillet radius of 0.2 cannot fit. Type 3, the case named
  // chamfer from a vertex, is refused here even though an edge is selected.
  const Case cases[] = {
      {"fillet without an edge", false, true, 0, 0.01, false},
      {"fillet of radius 0", true, true, 0, 0.0, false},
      {"fillet larger than the block", true, true, 0, 0.2, false},
      {"chamfer without an edge", false, false, 2, 0.01, false},
      {"chamfer from a vertex", true, false, 3, 0.01, false},
      {"chamfer of width 0", true, false, 2, 0.0, false},
      {"scripted fillet", true, true, 0, 0.01, true},
      {"scripted chamfer", true, false, 2, 0.01, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const char* member = c.fillet ? "FeatureManager.FeatureFillet" : "FeatureManager.InsertFeatureChamfer";
    if (c.scripted) model_->failCall(member, 1);
    ASSERT_TRUE(Block(0, 0, 0.1, 0.1, 0.1));
    if (c.selectEdge) {
      ASSERT_TRUE(SelectEdgeAt(0.1, 0.1, 0.05));
    }
    ComPtr<sim::IFeature> made;
    pc::Variant none;
    if (c.fillet)
      features_->FeatureFillet(195, c.size, 0, 0, none, none, none, made.put());
    else
      features_->InsertFeatureChamfer(0, c.chamferType, c.size, 0, c.size, 0, 0, 0, made.put());
    EXPECT_FALSE(made);
    EXPECT_NEAR(Volume(), 0.001, 1e-12);  // the block is untouched
    EXPECT_EQ(Calls(member), 1);
  }
}

TEST_F(Shapes, ACombineCutsItsToolBodiesFromTheMainBodyAndAPatternRepeatsItAsACut) {
  // A plate of 0.1 x 0.1 x 0.01 and a separate block reaching 0.02 x 0.02
  // into its edge.
  ASSERT_TRUE(Block(0, 0, 0.1, 0.1, 0.01));
  // A block from x 0.08 to 0.12 and y 0.04 to 0.06 at the same depth, not merged. It overlaps the
  // plate by 0.02 x 0.02 x 0.01 = 4e-6.
  ASSERT_TRUE(Block(0.08, 0.04, 0.12, 0.06, 0.01, false));
  ASSERT_EQ(Bodies().size(), 2u);
  // Mark 1 picks the main body and mark 2 the tool; the plate is taken to be the first body
  // listed.
  auto select = [&](bool main, bool tool) {
    doc_->ClearSelection2(T);
    const auto bodies = Bodies();
    VARIANT_BOOL done = F;
    if (main) bodies[0].as<sim::IEntity>()->Select2(T, 1, &done);
    if (tool) bodies[1].as<sim::IEntity>()->Select2(T, 2, &done);
  };
  // What it refuses makes nothing and leaves both bodies.
  const struct {
    const char* what;
    int32_t operation;
    bool main, tool, bodiesGiven;
  } refused[] = {{"an intersection", 15901, true, true, false},
                 {"no tool body", sim::kCombineSubtract, true, false, false},
                 {"no main body", sim::kCombineSubtract, false, true, false},
                 {"bodies in the arguments", sim::kCombineSubtract, true, true, true}};
  for (const auto& r : refused) {
    select(r.main, r.tool);
    ComPtr<sim::IFeature> made;
    const ComPtr<sim::IBody2> given = r.bodiesGiven ? Bodies()[0] : nullptr;
    // A refusal still returns S_OK; only the empty feature pointer shows it.
    EXPECT_EQ(features_->InsertCombineFeature(r.operation, given.get(), pc::Variant(), made.put()), pc::S_OK);
    EXPECT_FALSE(made) << r.what;
    EXPECT_EQ(Bodies().size(), 2u) << r.what;
  }

  select(true, true);
  ComPtr<sim::IFeature> combine;
  features_->InsertCombineFeature(sim::kCombineSubtract, nullptr, pc::Variant(), combine.put());
  ASSERT_TRUE(combine);
  // The tool is used up: one body, the plate less the overlap.
  EXPECT_EQ(Bodies().size(), 1u);
  // The plate's 1e-4 less the 4e-6 overlap.
  EXPECT_NEAR(Volume(), 1e-4 - 4e-6, 1e-12);

  // Four instances about the plate's centre: each cuts the same notch.
  const ComPtr<sim::IFeature> axis = Axis(0.05, 0.05, 0, 0.05, 0.05, 1);
  ASSERT_TRUE(axis);
  VARIANT_BOOL done = F;
  // Mark 1 gives the axis to turn about and mark 4 the feature to repeat. append false on the
  // first call replaces any earlier selection.
  axis->Select2(F, 1, &done);
  combine->Select2(T, 4, &done);
  ComPtr<sim::IFeature> pattern;
  // Four instances pi/2 apart: the notch at the x = 0.1 edge lands on each of the other three
  // edges, fully inside the plate.
  features_->FeatureCircularPattern(4, kPi / 2, F, Text(L"").s, F, pattern.put());
  ASSERT_TRUE(pattern);
  EXPECT_EQ(Bodies().size(), 1u);
  // 1e-4 less four notches of 4e-6 each gives 8.4e-5.
  EXPECT_NEAR(Volume(), 1e-4 - 4 * 4e-6, 1e-12);
}
