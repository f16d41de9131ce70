// The simulated SolidWorks modelling a part on the geometry kernel: the
// installed versions, a new part's tree and planes, sketches made into
// extrusions and cuts with their end conditions, the bodies' faces, edges
// and vertices read back, selection at points and along rays, mass
// properties, exports, scripted failures and the math utility.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>

#include <nlohmann/json.hpp>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_addins.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/safearray.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pc = platform::com;
namespace sim = platform::cad::sldworks;
using json = nlohmann::json;
using pc::ComPtr;
using pc::VARIANT_BOOL;

namespace {

constexpr double kPi = std::numbers::pi;
// T and F are the true and false flags passed to every VARIANT_BOOL argument below; flags read
// back are compared with F or tested for non-zero.
constexpr VARIANT_BOOL T = pc::VARIANT_TRUE;
constexpr VARIANT_BOOL F = pc::VARIANT_FALSE;

// Owns a string allocated from the view for as long as it lives and frees it on destruction;
// members that take a string in are given .s, so the Text must outlive the call.
struct Text {
  explicit Text(std::wstring_view text) : s(pc::allocString(text)) {}
  ~Text() { pc::freeString(s); }
  pc::BSTR s;
};

// Copies an out string the simulation handed back and frees it at once, so the caller keeps only
// the std::wstring and nothing is left to free if a later assertion ends the test.
std::wstring Take(pc::BSTR s) {
  std::wstring out(pc::stringView(s));
  pc::freeString(s);
  return out;
}

// Anything but an array of doubles, an empty variant included, yields an empty vector, so callers
// that check the size first (as Volume does) get a size mismatch rather than an index past the
// end.
std::vector<double> Doubles(const pc::Variant& v) {
  if (v.vt != (pc::VT_ARRAY | pc::VT_R8)) return {};
  return pc::doubleArrayValues(v.parray);
}

// Builds a safe array of the values and lets the Variant adopt it, so the array is freed along
// with the Variant.
pc::Variant DoubleArray(std::vector<double> values) { return pc::Variant::adoptArray(pc::makeDoubleArray(values)); }

template <class I>
std::vector<ComPtr<I>> Objects(const pc::Variant& v) {
  // Turns a one-dimensional array of dispatch pointers into pointers of interface I, in index
  // order; a variant that holds no array, or an array of another element type, gives an empty
  // list.
  std::vector<ComPtr<I>> out;
  if (v.vt != (pc::VT_ARRAY | pc::VT_DISPATCH)) return out;
  // high starts below low, so if the bound queries write nothing the loop runs zero times.
  int32_t low = 0, high = -1;
  pc::safeArrayGetLBound(v.parray, 1, &low);
  pc::safeArrayGetUBound(v.parray, 1, &high);
  for (int32_t i = low; i <= high; ++i) {
    pc::IDispatch* element = nullptr;
    pc::safeArrayGetElement(v.parray, i, &element);
    // The element comes back with a reference of its own; adopting it means that reference is
    // released when owned goes out of scope at the end of the iteration.
    ComPtr<pc::IDispatch> owned = ComPtr<pc::IDispatch>::adopt(element);
    out.push_back(owned.as<I>());
  }
  return out;
}

// Resolves a prog id to its class, then asks for the running object of that class. Null when the
// id is not registered or nothing of that class is running; only S_OK counts as running, so any
// other success code also gives null.
ComPtr<sim::ISldWorks> Running(const std::wstring& progId) {
  pc::CLSID clsid;
  ComPtr<pc::IUnknown> object;
  if (pc::failed(pc::clsidFromProgId(progId, &clsid))) return nullptr;
  if (pc::getActiveObject(clsid, object.put()) != pc::S_OK) return nullptr;
  return object.as<sim::ISldWorks>();
}

// A new part in the running program, with its managers.
class PartTest : public ::testing::Test {
 protected:
  // Each test gets a freshly installed and started program (version 20), attached through its
  // versioned prog id, with one new part made from the program's default part template and that
  // part's extension, managers and math utility fetched. A fatal failure here stops gtest from
  // running the test body.
  void SetUp() override {
    sim::install({L"SldWorks.Application", 20, L"C:\\CAD\\SldWorks\\SLDWORKS.exe", 0});
    model_ = &sim::start();
    app_ = Running(L"SldWorks.Application.20");
    ASSERT_TRUE(app_);
    pc::BSTR templatePath = nullptr;
    // The template path is asked of the program rather than written in, because NewDocument makes
    // nothing from another template, as the new-part test shows.
    ASSERT_EQ(app_->GetUserPreferenceText(sim::kPrefDefaultPartTemplate, &templatePath), pc::S_OK);
    // The out string is copied and freed by Take, then allocated again as the in argument to
    // NewDocument.
    Text path(Take(templatePath));
    ComPtr<pc::IDispatch> made;
    ASSERT_EQ(app_->NewDocument(path.s, 0, 0.0, 0.0, made.put()), pc::S_OK);
    // NewDocument answers a dispatch pointer; the model document interface is queried from it, and
    // a null here means no part was made.
    doc_ = made.as<sim::IModelDoc2>();
    ASSERT_TRUE(doc_);
    ASSERT_EQ(doc_->GetExtension(ext_.put()), pc::S_OK);
    ASSERT_EQ(doc_->GetSketchManager(sketch_.put()), pc::S_OK);
    ASSERT_EQ(doc_->GetFeatureManager(features_.put()), pc::S_OK);
    ASSERT_EQ(doc_->GetSelectionManager(selection_.put()), pc::S_OK);
    ComPtr<pc::IDispatch> utility;
    ASSERT_EQ(app_->GetMathUtility(utility.put()), pc::S_OK);
    math_ = utility.as<sim::IMathUtility>();
  }
  // Uninstalling ends the program. Tests that call TearDown and then SetUp partway through get a
  // fresh program and an empty part, so earlier bodies no longer count toward the volume.
  void TearDown() override { sim::uninstall(); }

  // Finds a feature of the part by its tree name, such as "Front Plane" or "Boss-Extrude1", and
  // queries the dispatch pointer found for IFeature.
  ComPtr<sim::IFeature> Feature(const std::wstring& name) {
    auto part = doc_.as<sim::IPartDoc>();
    Text n(name);
    ComPtr<pc::IDispatch> found;
    part->FeatureByName(n.s, found.put());
    return found.as<sim::IFeature>();
  }
  // The feature most recently added. A new part has none, because its default folders, planes and
  // origin do not count as added.
  ComPtr<sim::IFeature> Last() {
    ComPtr<sim::IFeature> feature;
    ext_->GetLastFeatureAdded(feature.put());
    return feature;
  }
  // Makes the named feature the only selection, with mark 0; append F replaces whatever was
  // selected. An ASSERT inside this void helper ends only the helper, so the calling test keeps
  // running after a failure here.
  void SelectPlane(const std::wstring& name) {
    VARIANT_BOOL done = F;
    ASSERT_TRUE(Feature(name));
    Feature(name)->Select2(F, 0, &done);
    ASSERT_TRUE(done);
  }
  // A closed sketch on the named plane, drawn by `draw`; selected with mark 0.
  template <class Draw>
  void Sketch(const std::wstring& plane, Draw draw) {
    // The plane must be selected before InsertSketch, which opens the sketch on the selected
    // plane; the second InsertSketch closes it and adds the sketch feature.
    SelectPlane(plane);
    ASSERT_EQ(doc_->InsertSketch(T), pc::S_OK);
    draw(sketch_.get());
    ASSERT_EQ(doc_->InsertSketch(T), pc::S_OK);
    VARIANT_BOOL done = F;
    // The selection is cleared and the new sketch is selected alone with mark 0, which is what the
    // following Extrude or Cut takes as its profile; Select2's result is not checked.
    doc_->ClearSelection2(T);
    Last()->Select2(F, 0, &done);
  }
  // Draws the axis-aligned rectangle with corners (x0, y0) and (x1, y1) in sketch coordinates as
  // four lines, each starting where the previous one ends, so the loop closes. For example, (0, 0,
  // 0.04, 0.03) gives a 40 x 30 mm outline.
  static void Rectangle(sim::ISketchManager* s, double x0, double y0, double x1, double y1) {
    ComPtr<pc::IDispatch> seg;
    s->CreateLine(x0, y0, 0, x1, y0, 0, seg.put());
    s->CreateLine(x1, y0, 0, x1, y1, 0, seg.put());
    s->CreateLine(x1, y1, 0, x0, y1, 0, seg.put());
    s->CreateLine(x0, y1, 0, x0, y0, 0, seg.put());
  }
  // Boss extrusion of the selected sketch. single T extrudes in one direction and reverse flips
  // it; end1 and end2 are the end conditions (sim::kEnd...) and d1, d2 their depths in metres;
  // start is the start condition. The three T flags before start are, in the merging test's terms,
  // merge, an unvaried flag and automatic selection of bodies. The result is null when no feature
  // was made.
  ComPtr<sim::IFeature> Extrude(VARIANT_BOOL single, VARIANT_BOOL reverse, int32_t end1, int32_t end2, double d1,
                                double d2, int32_t start = 0) {
    ComPtr<sim::IFeature> feature;
    features_->FeatureExtrusion(single, F, reverse, end1, end2, d1, d2, F, F, F, F, 0, 0, F, F, F, F, T, T, T, start,
                                0.0, F, feature.put());
    return feature;
  }
  // The profile (mark 1) swept along the path (mark 4) as a boss, merged
  // with the bodies or a body of its own.
  ComPtr<sim::IFeature> SweptBoss(sim::IFeature* profile, sim::IFeature* path, VARIANT_BOOL merge) {
    // Clearing first leaves the profile and the path as the only selected objects; the marks 1 and
    // 4 tell the sweep which one is which.
    VARIANT_BOOL done = F;
    doc_->ClearSelection2(T);
    profile->Select2(F, 1, &done);
    path->Select2(T, 4, &done);
    ComPtr<sim::IFeature> sweep;
    features_->InsertProtrusionSwept(F, F, 0, F, F, 0, 0, F, 0.0, 0.0, 0, 0, merge, T, T, 0.0, F, sweep.put());
    return sweep;
  }
  // Cut of the selected sketch in one direction, with end condition end1 and depth d1. The second
  // argument, kept F here, is the one the flipped-cut test sets to keep the inside; reverse sends
  // the cut the other way along the sketch normal. The result is null when nothing was cut.
  ComPtr<sim::IFeature> Cut(VARIANT_BOOL reverse, int32_t end1, double d1) {
    ComPtr<sim::IFeature> feature;
    features_->FeatureCut(T, F, reverse, end1, 0, d1, 0, F, F, F, F, 0, 0, F, F, F, F, F, T, T, feature.put());
    return feature;
  }
  // All bodies of the part, in the order GetBodies gives them; empty when the part has none.
  std::vector<ComPtr<sim::IBody2>> Bodies() {
    pc::Variant bodies;
    doc_.as<sim::IPartDoc>()->GetBodies(bodies.put());
    return Objects<sim::IBody2>(bodies);
  }
  // Mass properties with option 1 answer centre x, y, z, volume, area and mass (see the mass
  // test), so index 3 is the volume. If fewer than four values come back, this returns 0 instead
  // of indexing past the end.
  double Volume() {
    int32_t status = -1;
    pc::Variant values;
    ext_->GetMassProperties(1, &status, values.put());
    auto v = Doubles(values);
    return v.size() > 3 ? v[3] : 0.0;
  }
  // Selects an entity by type (FACE, EDGE or VERTEX) and a model point, with a single-space name.
  // append keeps the earlier selection, and mark is stored with the new one. Returns true only
  // when something was selected.
  bool SelectAt(const wchar_t* type, double x, double y, double z, VARIANT_BOOL append = F, int32_t mark = 0) {
    Text blank(L" "), kind(type);
    VARIANT_BOOL done = F;
    ext_->SelectByID2(blank.s, kind.s, x, y, z, append, mark, nullptr, 0, &done);
    return done != 0;
  }
  template <class I>
  ComPtr<I> Selected(int32_t index, int32_t mark = 0) {
    ComPtr<pc::IDispatch> object;
    selection_->GetSelectedObject6(index, mark, object.put());
    return object.as<I>();
  }
  // Maps xyz through t using the math utility: as a point by default, so the transform's move
  // applies, or as a vector, which the move leaves out. For example, the transform test's quarter
  // turn with a move sends the point (1, 0, 0) to (1, 3, 3) but the vector (1, 0, 0) to (0, 1, 0).
  std::vector<double> Through(sim::IMathTransform* t, std::vector<double> xyz, bool vector = false) {
    pc::Variant data = DoubleArray(xyz);
    ComPtr<pc::IDispatch> made, moved;
    pc::Variant out;
    if (vector) {
      math_->CreateVector(data, made.put());
      made.as<sim::IMathVector>()->MultiplyTransform(t, moved.put());
      moved.as<sim::IMathVector>()->GetArrayData(out.put());
    } else {
      math_->CreatePoint(data, made.put());
      made.as<sim::IMathPoint>()->MultiplyTransform(t, moved.put());
      moved.as<sim::IMathPoint>()->GetArrayData(out.put());
    }
    return Doubles(out);
  }

  // Declared first, so it is constructed before, and destroyed after, every interface pointer
  // below, since members are destroyed in reverse order.
  pc::ScopedInitialize com_;
  // Scratch directory for the STEP and SAT files of the export test.
  kvxtest::TempDir dir_;
  // The simulation's model behind the running program: it scripts failures, keeps the call log and
  // writes the state JSON. Set again by each SetUp.
  sim::Model* model_ = nullptr;
  ComPtr<sim::ISldWorks> app_;
  ComPtr<sim::IModelDoc2> doc_;
  ComPtr<sim::IModelDocExtension> ext_;
  ComPtr<sim::ISketchManager> sketch_;
  ComPtr<sim::IFeatureManager> features_;
  ComPtr<sim::ISelectionMgr> selection_;
  ComPtr<sim::IMathUtility> math_;
};

// Element-by-element comparison. A size mismatch stops at the ASSERT before any element is read,
// and each failing element is reported with its index.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance = 1e-9) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "index " << i;
}

}  // namespace

TEST(SolidWorksVersions, TheFirstVersionedProgIdWithARunningObjectWins) {
  pc::ScopedInitialize com;
  // Version 19 is the installed program; 17 is registered as well, but nothing ever gives it a
  // running object.
  sim::install({L"SldWorks.Application", 19, L"", 0});
  sim::installOtherVersions({17});
  // Tries the versioned prog ids 16 to 20 in order and returns the first one with a running
  // object, or -1 if none has one.
  auto runningVersion = [] {
    for (int v = 16; v <= 20; ++v)
      if (Running(L"SldWorks.Application." + std::to_wstring(v))) return v;
    return -1;
  };
  // Installed but not started: none runs, though 17 and 19 are registered.
  pc::CLSID clsid;
  EXPECT_EQ(pc::clsidFromProgId(L"SldWorks.Application.17", &clsid), pc::S_OK);
  // 17 resolves to a class, but registration alone runs nothing.
  EXPECT_EQ(runningVersion(), -1);
  sim::start();
  // Starting runs only the installed version; 17 is still not running, so 19 is the first version
  // found.
  EXPECT_EQ(runningVersion(), 19);
  sim::uninstall();
  // Uninstalling removes the other versions' registration too, and nothing runs any more.
  EXPECT_TRUE(pc::failed(pc::clsidFromProgId(L"SldWorks.Application.17", &clsid)));
  EXPECT_EQ(runningVersion(), -1);
}

TEST_F(PartTest, ANewPartHasItsFoldersPlanesAndOriginAndTheProgramItsFolder) {
  pc::BSTR folder = nullptr;
  ASSERT_EQ(app_->GetExecutableFolder(&folder), pc::S_OK);
  // This is the folder of the executable path given to install in SetUp, without the file name.
  EXPECT_EQ(Take(folder), L"C:\\CAD\\SldWorks");
  pc::BSTR title = nullptr;
  doc_->GetTitle(&title);
  // The first new part of a session is titled Part1.
  EXPECT_EQ(Take(title), L"Part1");
  std::vector<std::pair<std::wstring, std::wstring>> tree;
  ComPtr<sim::IFeature> feature;
  doc_->FirstFeature(feature.put());
  // Walks the tree from FirstFeature through GetNextFeature until the next feature is null,
  // recording each name and type name.
  while (feature) {
    pc::BSTR name = nullptr, type = nullptr;
    feature->GetName(&name);
    feature->GetTypeName2(&type);
    tree.emplace_back(Take(name), Take(type));
    ComPtr<sim::IFeature> next;
    feature->GetNextFeature(next.put());
    feature = next;
  }
  // Seven default items in this order. The mass test's part["features"][7] relies on the first
  // sketch coming right after them.
  const std::vector<std::pair<std::wstring, std::wstring>> expected{
      {L"Solid Bodies", L"SolidBodyFolder"}, {L"Surface Bodies", L"SurfaceBodyFolder"},
      {L"Material", L"MaterialFolder"},      {L"Front Plane", L"RefPlane"},
      {L"Top Plane", L"RefPlane"},           {L"Right Plane", L"RefPlane"},
      {L"Origin", L"OriginProfileFeature"}};
  EXPECT_EQ(tree, expected);
  ComPtr<sim::IFeature> none;
  ext_->GetLastFeatureAdded(none.put());
  // Default items are not counted as added features.
  EXPECT_FALSE(none);
  // Other templates than ours make nothing.
  Text foreign(L"C:\\templates\\part.txt");
  ComPtr<pc::IDispatch> made;
  // NewDocument still answers S_OK for another template but leaves made null, so callers must
  // check the pointer rather than the HRESULT.
  EXPECT_EQ(app_->NewDocument(foreign.s, 0, 0, 0, made.put()), pc::S_OK);
  EXPECT_FALSE(made);
}

TEST_F(PartTest, PlaneTransformsCarryTheirPointsToZeroAndTheirZAxisToTheNormal) {
  struct Case {
    std::wstring plane;
    std::vector<double> onPlane, normal;
  };
  // Each case gives a point that lies on the plane away from its origin, and the plane's normal.
  // For example, the Top Plane's point (0.3, 0, -0.2) has y = 0.
  const std::vector<Case> cases{{L"Front Plane", {0.3, -0.2, 0}, {0, 0, 1}},
                                {L"Top Plane", {0.3, 0, -0.2}, {0, 1, 0}},
                                {L"Right Plane", {0, 0.3, -0.2}, {1, 0, 0}}};
  for (const auto& c : cases) {
    // Each wide character is narrowed by a plain cast, which is enough for these ASCII plane
    // names.
    SCOPED_TRACE(std::string(c.plane.begin(), c.plane.end()));
    ComPtr<pc::IDispatch> specific;
    Feature(c.plane)->GetSpecificFeature2(specific.put());
    auto plane = specific.as<sim::IRefPlane>();
    ASSERT_TRUE(plane);
    ComPtr<sim::IMathTransform> transform;
    plane->GetTransform(transform.put());
    // A point on the plane comes out with z = 0, and the z unit vector, taken as a vector, comes
    // out as the plane's normal.
    EXPECT_NEAR(Through(transform.get(), c.onPlane)[2], 0.0, 1e-12);
    ExpectNear(Through(transform.get(), {0, 0, 1}, true), c.normal, 1e-12);
  }
  // A plane through three points: the points lie on it, its normal follows
  // their order, and it is left selected for a sketch.
  pc::Variant a = DoubleArray({0, 0, 0.2}), b = DoubleArray({1, 0, 0.2}), c = DoubleArray({0, 1, 0.2});
  ComPtr<pc::IDispatch> made;
  // The T argument leaves the new plane selected; this is checked below.
  ASSERT_EQ(doc_->CreatePlaneFixed(a, b, c, T, made.put()), pc::S_OK);
  ComPtr<pc::IDispatch> specific;
  made.as<sim::IFeature>()->GetSpecificFeature2(specific.put());
  ComPtr<sim::IMathTransform> transform;
  specific.as<sim::IRefPlane>()->GetTransform(transform.put());
  // (0.5, 7, 0.2) is not one of the three points but lies on their plane z = 0.2.
  for (const auto& p : {std::vector<double>{0, 0, 0.2}, {1, 0, 0.2}, {0.5, 7, 0.2}})
    EXPECT_NEAR(Through(transform.get(), p)[2], 0.0, 1e-12);
  // (0, 0, 0.3) is 0.1 above the plane along its normal, so it comes out with z = 0.3 - 0.2 = 0.1.
  EXPECT_NEAR(Through(transform.get(), {0, 0, 0.3})[2], 0.1, 1e-12);
  ExpectNear(Through(transform.get(), {0, 0, 1}, true), {0, 0, 1}, 1e-12);
  int32_t count = 0, type = 0;
  selection_->GetSelectedObjectCount2(0, &count);
  // Selection indices start at 1; mark 0 is the mark the plane was selected with.
  selection_->GetSelectedObjectType3(1, 0, &type);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(type, sim::kSelDatumPlanes);
  // Three points on a line make no plane.
  pc::Variant d = DoubleArray({2, 0, 0.2});
  // (2, 0, 0.2) lies on the line through a and b, so the three points span no plane and the call
  // answers E_FAIL.
  EXPECT_EQ(doc_->CreatePlaneFixed(a, b, d, T, made.put()), pc::E_FAIL);
}

TEST_F(PartTest, AnExtrudedPlateWithAHoleHasTheVolumeFacesAndEdgesOfItsSketch) {
  Sketch(L"Front Plane", [](sim::ISketchManager* s) {
    // A 40 x 30 mm plate with a hole of radius 5 mm centred at (20, 15) mm.
    Rectangle(s, 0, 0, 0.04, 0.03);
    ComPtr<pc::IDispatch> circle;
    s->CreateCircleByRadius(0.02, 0.015, 0, 0.005, circle.put());
  });
  // One direction, blind, 10 mm deep.
  auto boss = Extrude(T, F, sim::kEndBlind, 0, 0.01, 0);
  ASSERT_TRUE(boss);
  pc::BSTR name = nullptr, type = nullptr;
  boss->GetName(&name);
  boss->GetTypeName2(&type);
  EXPECT_EQ(Take(name), L"Boss-Extrude1");
  EXPECT_EQ(Take(type), L"Extrusion");
  // (0.0012 - pi * 0.000025) * 0.01 = (0.0012 - 0.0000785) * 0.01, about 1.1215e-5 cubic metres.
  const double expected = (0.04 * 0.03 - kPi * 0.005 * 0.005) * 0.01;
  EXPECT_NEAR(Volume(), expected, 1e-12);

  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  int32_t faces = 0, edgeCount = 0;
  bodies[0]->GetFaceCount(&faces);
  bodies[0]->GetEdgeCount(&edgeCount);
  EXPECT_EQ(faces, 7);  // two caps, four sides, the hole
  pc::Variant edges;
  bodies[0]->GetEdges(edges.put());
  auto list = Objects<sim::IEdge>(edges);
  // GetEdges lists exactly the edges that GetEdgeCount counts.
  ASSERT_EQ(static_cast<int32_t>(list.size()), edgeCount);
  int lines = 0, circles = 0;
  for (const auto& edge : list) {
    ComPtr<sim::ICurve> curve;
    edge->GetCurve(curve.put());
    int32_t kind = 0;
    curve->Identity(&kind);
    pc::Variant params;
    edge->GetCurveParams2(params.put());
    auto p = Doubles(params);
    // Each edge gives eleven values; the test reads the start point from indices 0 to 2 and the
    // end point from 3 to 5.
    ASSERT_EQ(p.size(), 11u);
    if (kind == sim::kCurveLine) {
      ++lines;
      // Every straight edge runs between corners of the plate.
      for (int end : {0, 3}) {
        // At each end, x is 0 or 0.04 and y is 0 or 0.03, within 1e-12 of either corner value.
        EXPECT_TRUE(std::abs(p[end]) < 1e-12 || std::abs(p[end] - 0.04) < 1e-12);
        EXPECT_TRUE(std::abs(p[end + 1]) < 1e-12 || std::abs(p[end + 1] - 0.03) < 1e-12);
      }
    } else if (kind == sim::kCurveCircle) {
      pc::Variant circle;
      curve->GetCircleParams(circle.put());
      auto c = Doubles(circle);
      // Seven circle values: the centre at 0 to 2, the axis at 3 to 5 and the radius at 6. The
      // axis is the z axis, with either sign accepted.
      ASSERT_EQ(c.size(), 7u);
      EXPECT_NEAR(c[0], 0.02, 1e-12);
      EXPECT_NEAR(c[1], 0.015, 1e-12);
      EXPECT_NEAR(std::abs(c[5]), 1.0, 1e-12);
      EXPECT_NEAR(c[6], 0.005, 1e-12);
      // A full circle starts and ends at one point.
      EXPECT_NEAR(p[0], p[3], 1e-12);
      EXPECT_NEAR(p[1], p[4], 1e-12);
      ++circles;
    }
  }
  // The plate's edges; the hole's face closes on itself without a seam, as
  // in the program's kernel.
  EXPECT_EQ(lines, 12);
  // There is one circle on each cap. Since the hole has no seam, it adds no straight edge to the
  // 12 lines, which are four on each cap and four upright.
  EXPECT_EQ(circles, 2);
  // The body was made by the boss and is named after it.
  pc::BSTR bodyName = nullptr;
  bodies[0]->GetName(&bodyName);
  EXPECT_EQ(Take(bodyName), L"Boss-Extrude1");
}

TEST_F(PartTest, EndConditionsAndDirectionsPlaceTheExtrusion) {
  struct Case {
    const char* what;
    VARIANT_BOOL single, reverse;
    int32_t end1, end2;
    double d1, d2;
    double zLow, zHigh;  // the extent of the body along the plane's normal
  };
  // In the two-directions case the boss runs 10 mm forward and 2 mm back, so the body spans z =
  // -0.002 to 0.01 and its volume is 0.02 * 0.01 * 0.012 = 2.4e-6. The mid-plane case splits the
  // 10 mm depth into 5 mm on each side.
  const std::vector<Case> cases{
      {"blind", T, F, sim::kEndBlind, 0, 0.01, 0, 0, 0.01},
      {"blind reversed", T, T, sim::kEndBlind, 0, 0.01, 0, -0.01, 0},
      {"mid plane", T, F, sim::kEndMidPlane, 0, 0.01, 0, -0.005, 0.005},
      {"two directions", F, F, sim::kEndBlind, sim::kEndBlind, 0.01, 0.002, -0.002, 0.01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh program and part for each case, so one case's body does not add to the next case's
    // volume.
    TearDown();
    SetUp();
    Sketch(L"Front Plane", [](sim::ISketchManager* s) { Rectangle(s, 0, 0, 0.02, 0.01); });
    ASSERT_TRUE(Extrude(c.single, c.reverse, c.end1, c.end2, c.d1, c.d2));
    // The volume is the 20 x 10 mm area times the extent zHigh - zLow.
    EXPECT_NEAR(Volume(), 0.02 * 0.01 * (c.zHigh - c.zLow), 1e-12);
    // Faces exist at both ends of the extent.
    EXPECT_TRUE(SelectAt(L"FACE", 0.01, 0.005, c.zLow));
    EXPECT_TRUE(SelectAt(L"FACE", 0.01, 0.005, c.zHigh));
  }
  // Up to a vertex: a 3D sketch point at z = 0.03 selected with mark 1.
  TearDown();
  SetUp();
  // The point is made in a 3D sketch that is opened and closed around CreatePoint.
  ASSERT_EQ(doc_->Insert3DSketch(T), pc::S_OK);
  ComPtr<pc::IDispatch> point;
  // Its x and y lie outside the rectangle; only its z, 0.03, sets where the extrusion ends.
  doc_->CreatePoint(0.5, 0.5, 0.03, point.put());
  ASSERT_EQ(doc_->Insert3DSketch(T), pc::S_OK);
  Sketch(L"Front Plane", [](sim::ISketchManager* s) { Rectangle(s, 0, 0, 0.02, 0.01); });
  VARIANT_BOOL done = F;
  // Selected after Sketch, which clears the selection, and appended with mark 1, so the sketch
  // keeps mark 0 as the profile.
  point.as<sim::IEntity>()->Select2(T, 1, &done);
  ASSERT_TRUE(done);
  ASSERT_TRUE(Extrude(T, F, sim::kEndUpToVertex, 0, 0, 0));
  // The 20 x 10 mm rectangle extruded from z = 0 up to the point's z = 0.03.
  EXPECT_NEAR(Volume(), 0.02 * 0.01 * 0.03, 1e-12);
}

TEST_F(PartTest, ACutThroughAllRemovesItsProfileAndACutWithNothingToCutMakesNoFeature) {
  Sketch(L"Front Plane", [](sim::ISketchManager* s) {
    ComPtr<pc::IDispatch> circle;
    s->CreateCircleByRadius(0, 0, 0, 0.002, circle.put());
  });
  // With no body yet, a through-all cut has nothing to cut and makes no feature.
  EXPECT_FALSE(Cut(F, sim::kEndThroughAll, 0));
  doc_->ClearSelection2(T);
  // A 20 x 20 mm plate centred on the origin and 20 mm thick, so its top face is at z = 0.02.
  Sketch(L"Front Plane", [](sim::ISketchManager* s) { Rectangle(s, -0.01, -0.01, 0.01, 0.01); });
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.02, 0));
  // A sketch on the plate's top face; a cut goes into the material, against
  // the face's normal, unless reversed.
  ASSERT_TRUE(SelectAt(L"FACE", 0.005, 0.005, 0.02));
  ASSERT_EQ(doc_->InsertSketch(T), pc::S_OK);
  ComPtr<pc::IDispatch> circle;
  // A circle of radius 4 mm, well inside the 20 mm face.
  sketch_->CreateCircleByRadius(0, 0, 0, 0.004, circle.put());
  ASSERT_EQ(doc_->InsertSketch(T), pc::S_OK);
  VARIANT_BOOL done = F;
  // The sketch is selected alone as the profile.
  Last()->Select2(F, 0, &done);
  EXPECT_FALSE(Cut(T, sim::kEndBlind, 0.005));  // reversed: outside the plate, nothing cut
  // The sketch is selected again before the second cut, with append F, so it is the only
  // selection.
  Last()->Select2(F, 0, &done);
  auto cut = Cut(F, sim::kEndThroughAll, 0);
  ASSERT_TRUE(cut);
  pc::BSTR name = nullptr;
  cut->GetName(&name);
  EXPECT_EQ(Take(name), L"Cut-Extrude1");
  // (0.0004 - pi * 0.000016) * 0.02: the plate's full 20 mm depth with the hole taken out.
  EXPECT_NEAR(Volume(), (0.02 * 0.02 - kPi * 0.004 * 0.004) * 0.02, 1e-12);
  // The cut body keeps its history: the boss, then the cut.
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  pc::Variant made;
  // The features that made or changed the body, oldest first.
  bodies[0]->GetFeatures(made.put());
  std::vector<std::wstring> names;
  for (const auto& f : Objects<sim::IFeature>(made)) {
    pc::BSTR n = nullptr;
    f->GetName(&n);
    names.push_back(Take(n));
  }
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Boss-Extrude1", L"Cut-Extrude1"}));
}

TEST_F(PartTest, SelectionAtPointsFindsVerticesEdgesAndFacesWithTheirAdjacency) {
  Sketch(L"Front Plane", [](sim::ISketchManager* s) { Rectangle(s, 0, 0, 0.02, 0.01); });
  // A 20 x 10 mm plate 5 mm thick, so z runs from 0 to 0.005.
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.005, 0));
  doc_->ClearSelection2(T);
  // A corner: a vertex with three faces and three edges.
  ASSERT_TRUE(SelectAt(L"VERTEX", 0.02, 0.01, 0.005));
  ASSERT_TRUE(SelectAt(L"EDGE", 0.01, 0.0, 0.005, T));
  ASSERT_TRUE(SelectAt(L"FACE", 0.01, 0.005, 0.005, T));
  int32_t count = 0;
  selection_->GetSelectedObjectCount2(0, &count);
  ASSERT_EQ(count, 3);
  auto vertex = Selected<sim::IVertex>(1);
  ASSERT_TRUE(vertex);
  int32_t adjacent = 0, vertexEdges = 0;
  // A box corner meets three faces and three edges.
  vertex->GetAdjacentFaceCount(&adjacent);
  vertex->GetEdgeCount(&vertexEdges);
  EXPECT_EQ(adjacent, 3);
  EXPECT_EQ(vertexEdges, 3);
  pc::Variant point;
  vertex->GetPoint(point.put());
  ExpectNear(Doubles(point), {0.02, 0.01, 0.005}, 1e-12);
  auto edge = Selected<sim::IEdge>(2);
  ASSERT_TRUE(edge);
  ComPtr<sim::IFace2> first, second;
  // An edge of a closed body has a face on each side.
  edge->GetTwoAdjacentFaces2(first.put(), second.put());
  EXPECT_TRUE(first && second);
  ComPtr<sim::IVertex> start, end;
  edge->GetStartVertex(start.put());
  edge->GetEndVertex(end.put());
  ASSERT_TRUE(start && end);
  auto face = Selected<sim::IFace2>(3);
  ASSERT_TRUE(face);
  ComPtr<sim::ISurface> surface;
  face->GetSurface(surface.put());
  VARIANT_BOOL planar = F;
  surface->IsPlane(&planar);
  EXPECT_TRUE(planar);
  pc::Variant closest;
  // The closest point on the top face to (0.5, 0.004, 0.1): x is clamped to the face's edge at
  // 0.02, y = 0.004 already lies inside, and z is the face's 0.005.
  face->GetClosestPointOn(0.5, 0.004, 0.1, closest.put());
  ExpectNear(Doubles(closest), {0.02, 0.004, 0.005}, 1e-9);
  pc::Variant normal;
  face->GetNormal(normal.put());
  // The top cap faces +z.
  ExpectNear(Doubles(normal), {0, 0, 1}, 1e-12);
  int32_t faceEdges = 0;
  face->GetEdgeCount(&faceEdges);
  // The top face is bounded by the rectangle's four sides.
  EXPECT_EQ(faceEdges, 4);
  // Nothing near the point: false, and the selection stays.
  EXPECT_FALSE(SelectAt(L"VERTEX", 0.5, 0.5, 0.5));
  // Mark -1 counts every selected object whatever its mark, so this shows the failed SelectAt
  // removed nothing.
  selection_->GetSelectedObjectCount2(-1, &count);
  EXPECT_EQ(count, 3);
  // A mark changes through the selection manager.
  VARIANT_BOOL done = F;
  // Gives the third selected object, the face, mark 1; afterwards one object has mark 1, and
  // Selected(1, 1) finds it.
  selection_->SetSelectedObjectMark(3, 1, 0, &done);
  EXPECT_TRUE(done);
  selection_->GetSelectedObjectCount2(1, &count);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(Selected<sim::IFace2>(1, 1));
  // Selected entities appear in the state.
  const json state = json::parse(model_->stateJson());
  // The state JSON lists the three selected entities under the first document's part.
  EXPECT_EQ(state["model"]["documents"][0]["part"]["selection"].size(), 3u);
}

TEST_F(PartTest, ARaySelectsTheFirstFaceItMeets) {
  Sketch(L"Front Plane", [](sim::ISketchManager* s) { Rectangle(s, 0, 0, 0.02, 0.01); });
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.005, 0));
  doc_->ClearSelection2(T);
  struct Case {
    std::vector<double> ray;
    std::vector<double> normal;  // of the face hit; empty: none
  };
  // Each ray is seven values: origin x, y, z, then direction x, y, z, then 0.001. From above
  // pointing down, the ray meets the top cap (+z normal); from below pointing up, the bottom cap
  // (-z); from x = -1 pointing +x at z = 0.002, the side at x = 0 (-x); from above pointing up,
  // nothing.
  const std::vector<Case> cases{{{0.01, 0.005, 1.0, 0, 0, -1, 0.001}, {0, 0, 1}},
                                {{0.01, 0.005, -1.0, 0, 0, 1, 0.001}, {0, 0, -1}},
                                {{-1.0, 0.005, 0.002, 1, 0, 0, 0.001}, {-1, 0, 0}},
                                {{0.01, 0.005, 1.0, 0, 0, 1, 0.001}, {}}};
  for (const auto& c : cases) {
    doc_->ClearSelection2(T);
    VARIANT_BOOL hit = F;
    pc::Variant ray = DoubleArray(c.ray);
    // SelectByRay answers S_OK whether or not it hits anything; the hit flag tells which.
    ASSERT_EQ(doc_->SelectByRay(ray, sim::kSelFaces, &hit), pc::S_OK);
    ASSERT_EQ(hit != 0, !c.normal.empty());
    // A miss selects nothing, so there is no face to read.
    if (c.normal.empty()) continue;
    pc::Variant normal;
    Selected<sim::IFace2>(1)->GetNormal(normal.put());
    ExpectNear(Doubles(normal), c.normal, 1e-12);
  }
}

TEST_F(PartTest, SplineAndEllipseEdgesReadBackInTheirParameterForms) {
  // A profile closed by a cubic B-spline: a line along x from (0, 0) to
  // (0.04, 0), and a spline back over the top.
  const std::vector<double> poles{0.04, 0, 0.04, 0.02, 0, 0.02, 0, 0};
  Sketch(L"Front Plane", [&](sim::ISketchManager* s) {
    ComPtr<pc::IDispatch> seg;
    s->CreateLine(0, 0, 0, 0.04, 0, 0, seg.put());
    // The input starts with four header values: dimension 3, order 4, 4 control points and 0 for
    // not periodic. Then come the eight knots 0, 0, 0, 0, 1, 1, 1, 1, and then each pole as x, y,
    // z.
    std::vector<double> data{3, 4, 4, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    // Each x, y pair gets z = 0 appended.
    for (size_t i = 0; i < poles.size(); i += 2) data.insert(data.end(), {poles[i], poles[i + 1], 0});
    pc::Variant params = DoubleArray(data);
    ASSERT_EQ(s->CreateSplineByParameters(params, seg.put()), pc::S_OK);
    ASSERT_TRUE(seg);
  });
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.01, 0));
  // Parameter arrays that do not hold what their header says make nothing.
  doc_->ClearSelection2(T);
  // A second sketch, on the Top Plane, serves only to receive the broken arrays; it is closed
  // again below without any segments.
  SelectPlane(L"Top Plane");
  ASSERT_EQ(doc_->InsertSketch(T), pc::S_OK);
  const std::vector<std::vector<double>> broken{
      {3, 4, 4, 0, 0, 0, 0, 0, 1, 1, 1},                 // a knot and every point short
      {3, 4, 1e300, 0, 0, 0, 0, 0, 1, 1, 1, 1},          // a count no integer holds
      {5, 4, 4, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0},     // no such dimension
      {3, 4, 4, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3},  // knots going back
      {3, 4}};
  for (const auto& data : broken) {
    ComPtr<pc::IDispatch> seg;
    pc::Variant params = DoubleArray(data);
    // A bad array still answers S_OK; only the null segment shows that nothing was made.
    EXPECT_EQ(sketch_->CreateSplineByParameters(params, seg.put()), pc::S_OK);
    EXPECT_FALSE(seg);
  }
  ASSERT_EQ(doc_->InsertSketch(T), pc::S_OK);
  doc_->ClearSelection2(T);
  // (0.02, 0.015, 0) is the spline's midpoint on the z = 0 cap. With four poles and these clamped
  // knots the curve is a cubic Bezier, and at t = 0.5, x = (0.04 + 3 * 0.04 + 0 + 0) / 8 = 0.02
  // and y = (0 + 3 * 0.02 + 3 * 0.02 + 0) / 8 = 0.015.
  ASSERT_TRUE(SelectAt(L"EDGE", 0.02, 0.015, 0.0));
  auto edge = Selected<sim::IEdge>(1);
  ASSERT_TRUE(edge);
  ComPtr<sim::ICurve> curve;
  edge->GetCurve(curve.put());
  int32_t kind = 0;
  VARIANT_BOOL bcurve = F;
  curve->Identity(&kind);
  curve->IsBcurve(&bcurve);
  EXPECT_EQ(kind, sim::kCurveBSpline);
  EXPECT_TRUE(bcurve);
  pc::Variant params;
  // The read-back layout differs from the input: two doubles hold four packed 32-bit integers,
  // followed by the 8 knots and then the 12 pole coordinates.
  curve->GetBCurveParams(F, F, F, params.put());
  auto p = Doubles(params);
  ASSERT_GE(p.size(), 2u);
  int32_t header[4];
  // The four int32 header values share the bytes of the first two doubles, so they are copied out
  // with memcpy rather than converted.
  std::memcpy(header, p.data(), sizeof header);
  EXPECT_EQ(header[0], 3);  // dimension
  EXPECT_EQ(header[1], 4);  // order
  EXPECT_EQ(header[2], 4);  // control points
  EXPECT_EQ(header[3], 0);  // not periodic
  ASSERT_EQ(p.size(), 2u + 8u + 12u);
  ExpectNear({p.begin() + 2, p.begin() + 10}, {0, 0, 0, 0, 1, 1, 1, 1});
  // The poles come back as given, each with z = 0.
  for (size_t i = 0; i < 4; ++i) ExpectNear({p.begin() + 10 + 3 * i, p.begin() + 13 + 3 * i},
                                            {poles[2 * i], poles[2 * i + 1], 0.0});

  // An ellipse: its parameters in model coordinates.
  TearDown();
  SetUp();
  // An ellipse centred at the origin, with a major-axis end at (0.03, 0) and a minor-axis end at
  // (0, 0.01). Its area is pi * 0.03 * 0.01, and the volume is that times 10 mm.
  Sketch(L"Front Plane", [](sim::ISketchManager* s) {
    ComPtr<pc::IDispatch> seg;
    s->CreateEllipse(0, 0, 0, 0.03, 0, 0, 0, 0.01, 0, seg.put());
  });
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.01, 0));
  EXPECT_NEAR(Volume(), kPi * 0.03 * 0.01 * 0.01, 1e-12);
  doc_->ClearSelection2(T);
  // (0, 0.01, 0.01) is the minor-axis end on the far cap, at z = 0.01.
  ASSERT_TRUE(SelectAt(L"EDGE", 0.0, 0.01, 0.01));
  ComPtr<sim::ICurve> ellipse;
  Selected<sim::IEdge>(1)->GetCurve(ellipse.put());
  ellipse->Identity(&kind);
  EXPECT_EQ(kind, sim::kCurveEllipse);
  pc::Variant values;
  ellipse->GetEllipseParams(values.put());
  auto e = Doubles(values);
  ASSERT_EQ(e.size(), 11u);
  // Eleven values: the centre at 0 to 2 (on the far cap, z = 0.01), the major radius at 3 with its
  // direction at 4 to 6 (x, either sign), and the minor radius at 7 with its direction at 8 to 10
  // (y, either sign).
  ExpectNear({e[0], e[1], e[2], e[3]}, {0, 0, 0.01, 0.03}, 1e-12);
  EXPECT_NEAR(std::abs(e[4]), 1.0, 1e-12);
  EXPECT_NEAR(e[7], 0.01, 1e-12);
  EXPECT_NEAR(std::abs(e[9]), 1.0, 1e-12);
}

TEST_F(PartTest, ArcsDrawnEitherWayAroundCloseASlot) {
  // A slot: two lines and two half circles, one drawn counter-clockwise and
  // one clockwise about the sketch normal.
  Sketch(L"Front Plane", [](sim::ISketchManager* s) {
    ComPtr<pc::IDispatch> seg;
    s->CreateLine(0, -0.01, 0, 0.04, -0.01, 0, seg.put());
    // Centre (0.04, 0), from (0.04, -0.01) to (0.04, 0.01), direction 1: the right-hand half
    // circle, drawn counter-clockwise.
    s->CreateArc(0.04, 0, 0, 0.04, -0.01, 0, 0.04, 0.01, 0, 1, seg.put());
    s->CreateLine(0.04, 0.01, 0, 0, 0.01, 0, seg.put());
    // Centre (0, 0), from (0, -0.01) to (0, 0.01), direction -1: drawn clockwise, so it bulges
    // toward negative x and closes the left end.
    s->CreateArc(0, 0, 0, 0, -0.01, 0, 0, 0.01, 0, -1, seg.put());
  });
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.01, 0));
  // A 40 x 20 mm rectangle plus two half circles of radius 10 mm, which make one full circle:
  // 0.0008 + 0.000314 square metres, times 10 mm.
  EXPECT_NEAR(Volume(), (0.04 * 0.02 + kPi * 0.01 * 0.01) * 0.01, 1e-12);
}

TEST_F(PartTest, ScriptedFailuresGiveNoFeatureAndAFalseSelection) {
  // Each scripted failure applies to the next single call of that member; the second call goes
  // through.
  model_->failCall("FeatureManager.FeatureExtrusion", 1);
  model_->failCall("Extension.SelectByID2", 1);
  // Sketch selects its plane with Feature::Select2, not SelectByID2, so the scripted selection
  // failure is still armed afterwards.
  Sketch(L"Front Plane", [](sim::ISketchManager* s) { Rectangle(s, 0, 0, 0.02, 0.01); });
  EXPECT_FALSE(Extrude(T, F, sim::kEndBlind, 0, 0.01, 0));
  // The failed extrusion left no body.
  EXPECT_TRUE(Bodies().empty());
  // The sketch is found by name and selected again before the second extrusion.
  auto sketchFeature = Feature(L"Sketch1");
  VARIANT_BOOL done = F;
  sketchFeature->Select2(F, 0, &done);
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.01, 0));
  EXPECT_FALSE(SelectAt(L"FACE", 0.01, 0.005, 0.01));
  EXPECT_TRUE(SelectAt(L"FACE", 0.01, 0.005, 0.01));
  // Both calls are in the log, the failed ones marked.
  int extrusions = 0;
  // Counts log entries that begin with the member name and an opening parenthesis, whether the
  // call failed or not.
  for (const auto& call : model_->calls()) extrusions += call.rfind("FeatureManager.FeatureExtrusion(", 0) == 0;
  EXPECT_EQ(extrusions, 2);
}

TEST_F(PartTest, MassPropertiesExportsAndStateDescribeTheBodies) {
  int32_t status = -1;
  pc::Variant empty;
  // With no body yet, the status is 2.
  ext_->GetMassProperties(1, &status, empty.put());
  EXPECT_EQ(status, 2);
  Sketch(L"Front Plane", [](sim::ISketchManager* s) { Rectangle(s, 0, 0, 0.02, 0.01); });
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.004, 0));
  pc::Variant values;
  ext_->GetMassProperties(1, &status, values.put());
  EXPECT_EQ(status, 0);
  // The centre (0.01, 0.005, 0.002) is the middle of the 20 x 10 x 4 mm box, and the volume is
  // 8e-7. The area is 2 * (20*10 + 20*4 + 10*4) square mm, which is 6.4e-4 square metres. The mass
  // is the volume times 1000.
  ExpectNear(Doubles(values), {0.01, 0.005, 0.002, 0.02 * 0.01 * 0.004, 2 * (0.0002 + 0.00008 + 0.00004),
                               0.02 * 0.01 * 0.004 * 1000},
             1e-12);

  // The temp file's host path goes through fromHostPath before SaveAs; the file is read back below
  // through the host path.
  const std::wstring step = pb::fromHostPath((dir_.path() / "plate.STEP").string());
  const std::wstring sat = pb::fromHostPath((dir_.path() / "plate.sat").string());
  // The two calls differ only in the extension, and the files they write differ in form.
  for (const auto& target : {step, sat}) {
    Text path(target);
    int32_t errors = -1, warnings = -1;
    VARIANT_BOOL saved = F;
    ASSERT_EQ(doc_->SaveAs(path.s, 0, 0, &errors, &warnings, &saved), pc::S_OK);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(saved);
  }
  std::ifstream stepFile(dir_.path() / "plate.STEP");
  std::string firstLine;
  std::getline(stepFile, firstLine);
  // ISO-10303-21; is the first line of every STEP exchange file.
  EXPECT_EQ(firstLine, "ISO-10303-21;");
  std::stringstream stepText;
  stepText << stepFile.rdbuf();
  // The rest of the file contains a solid boundary representation entity.
  EXPECT_NE(stepText.str().find("MANIFOLD_SOLID_BREP"), std::string::npos);
  std::ifstream satFile(dir_.path() / "plate.sat");
  std::getline(satFile, firstLine);
  EXPECT_EQ(firstLine, "kvx-sat 1");
  // An export leaves the document's own name.
  pc::BSTR title = nullptr;
  doc_->GetTitle(&title);
  EXPECT_EQ(Take(title), L"Part1");

  // The first document's part in the state JSON.
  const json part = json::parse(model_->stateJson())["model"]["documents"][0]["part"];
  EXPECT_EQ(part["lastFeature"], "Boss-Extrude1");
  ASSERT_EQ(part["bodies"].size(), 1u);
  EXPECT_NEAR(part["bodies"][0]["volume"].get<double>(), 0.02 * 0.01 * 0.004, 1e-12);
  EXPECT_EQ(part["bodies"][0]["faces"], 6);
  // Index 7 is the first entry after the seven default tree items.
  EXPECT_EQ(part["features"][7]["name"], "Sketch1");
  EXPECT_EQ(part["features"][7]["type"], "ProfileFeature");
}

TEST_F(PartTest, HiddenSketchesAxesFromPointsAndRenaming) {
  ASSERT_EQ(doc_->Insert3DSketch(T), pc::S_OK);
  ComPtr<pc::IDispatch> a, b;
  doc_->CreatePoint(0, 0, 0, a.put());
  // Two points 0.1 mm apart on the z axis; below, they become the axis's ends.
  doc_->CreatePoint(0, 0, 0.0001, b.put());
  ASSERT_EQ(doc_->Insert3DSketch(T), pc::S_OK);
  auto sketch = Last();
  pc::BSTR type = nullptr;
  sketch->GetTypeName2(&type);
  EXPECT_EQ(Take(type), L"3DProfileFeature");
  VARIANT_BOOL done = F, hidden = F;
  sketch->Select2(F, 0, &done);
  // BlankSketch hides the selected sketch.
  doc_->BlankSketch();
  sketch->IsHidden(&hidden);
  EXPECT_TRUE(hidden);
  doc_->ClearSelection2(T);
  // Both points are appended with mark 0; InsertAxis then builds the axis through the selected
  // points.
  a.as<sim::IEntity>()->Select2(T, 0, &done);
  b.as<sim::IEntity>()->Select2(T, 0, &done);
  VARIANT_BOOL made = F;
  doc_->InsertAxis(T, &made);
  ASSERT_TRUE(made);
  auto axis = Last();
  ComPtr<pc::IDispatch> specific;
  axis->GetSpecificFeature2(specific.put());
  pc::Variant ends;
  specific.as<sim::IRefAxis>()->GetRefAxisParams(ends.put());
  // The ends come back in selection order: first (0, 0, 0), then (0, 0, 0.0001).
  ExpectNear(Doubles(ends), {0, 0, 0, 0, 0, 0.0001});
  Text name(L"Spline axis"), taken(L"Front Plane");
  // A name already used in the tree is refused with E_INVALIDARG.
  EXPECT_EQ(axis->SetName(taken.s), pc::E_INVALIDARG);
  EXPECT_EQ(axis->SetName(name.s), pc::S_OK);
  // The axis can now be found by its new name.
  EXPECT_TRUE(Feature(L"Spline axis"));
  // Nothing selected makes no axis.
  doc_->ClearSelection2(T);
  doc_->InsertAxis(T, &made);
  EXPECT_FALSE(made);
}

TEST_F(PartTest, TransformsComposeAndInvert) {
  // A quarter turn about z, then a move by (1, 2, 3).
  pc::Variant turnData = DoubleArray({0, -1, 0, 1, 0, 0, 0, 0, 1, 1, 2, 3, 1, 0, 0, 0});
  // No turn and no move, with 2 as the thirteenth value, so every coordinate is doubled.
  pc::Variant scaleData = DoubleArray({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0});
  ComPtr<pc::IDispatch> turn, scale, inverse, both;
  math_->CreateTransform(turnData, turn.put());
  math_->CreateTransform(scaleData, scale.put());
  auto t = turn.as<sim::IMathTransform>();
  ExpectNear(Through(t.get(), {1, 0, 0}), {1, 3, 3});
  // As a vector, the move is left out: (1, 0, 0) is only turned, to (0, 1, 0).
  ExpectNear(Through(t.get(), {1, 0, 0}, true), {0, 1, 0});
  t->Inverse(inverse.put());
  // The inverse undoes the move and then the turn, taking (1, 3, 3) back to (1, 0, 0).
  ExpectNear(Through(inverse.as<sim::IMathTransform>().get(), {1, 3, 3}), {1, 0, 0});
  // The turn, then doubling.
  t->Multiply(scale.as<sim::IMathTransform>().get(), both.put());
  ExpectNear(Through(both.as<sim::IMathTransform>().get(), {1, 0, 0}), {2, 6, 6});
  // Arrays of another length make nothing.
  pc::Variant two = DoubleArray({1, 2});
  ComPtr<pc::IDispatch> none;
  // A point needs three values.
  math_->CreatePoint(two, none.put());
  EXPECT_FALSE(none);
}

TEST_F(PartTest, BossesMergeWithinTheirScopeAndAFlippedCutKeepsTheInside) {
  // A boss of a rectangle 10 mm tall from x0 to x1, extruded 10 mm. merge says whether it joins
  // the bodies it touches; autoSelect says whether those bodies are chosen automatically or taken
  // from the selection (mark 8).
  auto boss = [&](double x0, double x1, VARIANT_BOOL merge, VARIANT_BOOL autoSelect) {
    doc_->ClearSelection2(T);
    Sketch(L"Front Plane", [&](sim::ISketchManager* s) { Rectangle(s, x0, 0, x1, 0.01); });
    ComPtr<sim::IFeature> feature;
    features_->FeatureExtrusion(T, F, F, sim::kEndBlind, 0, 0.01, 0, F, F, F, F, 0, 0, F, F, F, F, merge, T,
                                autoSelect, 0, 0.0, F, feature.put());
    return feature;
  };
  auto names = [&] {
    std::vector<std::wstring> out;
    for (const auto& b : Bodies()) {
      pc::BSTR n = nullptr;
      b->GetName(&n);
      out.push_back(Take(n));
    }
    return out;
  };
  ASSERT_TRUE(boss(0, 0.01, T, T));
  ASSERT_TRUE(boss(0.03, 0.04, T, T));  // apart from the first: a body of its own
  EXPECT_EQ(names().size(), 2u);
  // Touching both, but only the second body (mark 8) is in its scope.
  auto second = Bodies()[1];
  doc_->ClearSelection2(T);
  Sketch(L"Front Plane", [&](sim::ISketchManager* s) { Rectangle(s, 0.005, 0, 0.035, 0.01); });
  VARIANT_BOOL done = F;
  // Appended after the sketch with mark 8, as the one body in scope.
  second.as<sim::IEntity>()->Select2(T, 8, &done);
  ASSERT_TRUE(done);
  ComPtr<sim::IFeature> scoped;
  // The same call as the lambda's boss, but with automatic selection off, so only the marked body
  // is in scope.
  features_->FeatureExtrusion(T, F, F, sim::kEndBlind, 0, 0.01, 0, F, F, F, F, 0, 0, F, F, F, F, T, T, F, 0, 0.0, F,
                              scoped.put());
  ASSERT_TRUE(scoped);
  // The first body is untouched and keeps its name; the second, merged with the third boss, now
  // has the name Boss-Extrude3.
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"Boss-Extrude1", L"Boss-Extrude3"}));
  // Without merging, an overlapping boss is a body of its own.
  ASSERT_TRUE(boss(0.0, 0.04, F, T));
  // This boss overlaps both bodies but merges with neither, giving three bodies.
  EXPECT_EQ(names().size(), 3u);

  // A flipped cut keeps what lies inside its profile.
  TearDown();
  SetUp();
  ASSERT_TRUE(boss(0, 0.04, T, T));
  doc_->ClearSelection2(T);
  Sketch(L"Front Plane", [&](sim::ISketchManager* s) { Rectangle(s, 0.01, 0, 0.02, 0.01); });
  ComPtr<sim::IFeature> cut;
  // The second argument, T, flips the cut so that what lies inside the 10 mm wide profile is kept.
  // The cut goes through all, in one direction, reversed.
  features_->FeatureCut(T, T, T, sim::kEndThroughAll, 0, 0, 0, F, F, F, F, 0, 0, F, F, F, F, F, T, T, cut.put());
  ASSERT_TRUE(cut);
  // What is kept is the 10 x 10 mm profile over the full 10 mm depth, 1e-6 cubic metres, out of
  // the 40 x 10 x 10 mm plate.
  EXPECT_NEAR(Volume(), 0.01 * 0.01 * 0.01, 1e-12);
}

TEST_F(PartTest, ADrivenDimensionRemakesThePartFromItsTreeAtTheRebuild) {
  // A plate of 20 x 20 mm, 10 mm thick; a hole of radius 4 mm cut 5 mm deep
  // into it from the front plane; a fillet of 2 mm on one upright edge.
  const auto volume = [](double h, double c, double r) {
    // Volume in cubic mm, converted to cubic metres by 1e-9: a 20 x 20 x h plate, minus a hole of
    // radius 4 and depth c, minus (1 - pi / 4) * r * r along an upright edge of length h. For
    // example, volume(10, 5, 2) = 4000 - 251.33 - 8.58 = 3740.09 cubic mm.
    return (20 * 20 * h - kPi * 4 * 4 * c - (1 - kPi / 4) * r * r * h) * 1e-9;
  };
  Sketch(L"Front Plane", [](sim::ISketchManager* s) { Rectangle(s, -0.01, -0.01, 0.01, 0.01); });
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.010, 0));
  Sketch(L"Front Plane", [](sim::ISketchManager* s) {
    ComPtr<pc::IDispatch> circle;
    s->CreateCircleByRadius(0, 0, 0, 0.004, circle.put());
  });
  // Reversed, so the 5 mm blind cut goes into the plate, which lies on the +z side of the front
  // plane.
  ASSERT_TRUE(Cut(T, sim::kEndBlind, 0.005));
  // (0.01, 0.01, 0.001) lies on the upright edge at the corner x = y = 10 mm, 1 mm above the front
  // plane.
  ASSERT_TRUE(SelectAt(L"EDGE", 0.01, 0.01, 0.001));
  ComPtr<sim::IFeature> fillet;
  pc::Variant none;
  // A fillet of radius 0.002 m on the selected edge.
  features_->FeatureFillet(195, 0.002, 0, 0, none, none, none, fillet.put());
  ASSERT_TRUE(fillet);
  const double before = volume(10, 5, 2);
  ASSERT_NEAR(Volume(), before, 1e-12);

  // Parameter and EditRebuild3 are reached through this interface of the same document.
  auto addins = doc_.as<sim::IModelDocAddins>();
  ASSERT_TRUE(addins);
  // Looks up a dimension by its D1@feature name; the result is null when the feature has no
  // dimension of that name.
  const auto dimension = [&](const wchar_t* name) {
    Text n(name);
    ComPtr<pc::IDispatch> found;
    addins->Parameter(n.s, found.put());
    return found.as<sim::IDimension>();
  };
  // Sets a dimension for this configuration only and expects a success result. The geometry does
  // not change until the next rebuild.
  const auto set = [&](const wchar_t* name, double value) {
    auto d = dimension(name);
    ASSERT_TRUE(d);
    int32_t result = -1;
    pc::Variant configurations;
    d->SetValue3(value, sim::kThisConfiguration, configurations, &result);
    EXPECT_EQ(result, sim::kSetValueSuccessful);
  };
  // True when EditRebuild3 reports that the part was rebuilt.
  const auto rebuild = [&] {
    VARIANT_BOOL rebuilt = F;
    addins->EditRebuild3(&rebuilt);
    return rebuilt != 0;
  };

  struct Case {
    const wchar_t* dimension;
    double base, value;  // millimetres
    double expected;
  };
  // Values are in mm. Changing the boss depth from 10 to 25 gives volume(25, 5, 2) = 10000 -
  // 251.33 - 21.46 = 9727.21 cubic mm; the cut and fillet rows change c and r in the same way.
  const Case cases[] = {
      {L"D1@Boss-Extrude1", 10, 25, volume(25, 5, 2)},
      {L"D1@Cut-Extrude1", 5, 8, volume(10, 8, 2)},
      {L"D1@Fillet1", 2, 3, volume(10, 5, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pb::wideToUtf8(c.dimension));
    double value = 0;
    ASSERT_TRUE(dimension(c.dimension));
    dimension(c.dimension)->GetValue2(nullptr, &value);
    // Dimensions read in millimetres even though the features were made in metres: the boss's
    // 0.010 reads as 10.
    EXPECT_NEAR(value, c.base, 1e-9);
    set(c.dimension, c.value);
    // The geometry waits for the rebuild, which replays every feature.
    EXPECT_NEAR(Volume(), before, 1e-12);
    ASSERT_TRUE(rebuild());
    EXPECT_NEAR(Volume(), c.expected, 1e-12);
    // Every case leaves a single body.
    ASSERT_EQ(Bodies().size(), 1u);
    set(c.dimension, c.base);
    // Restoring the base value and rebuilding means each case starts from the same part.
    ASSERT_TRUE(rebuild());
    EXPECT_NEAR(Volume(), before, 1e-12);
  }

  // A value the kernel cannot build fails the rebuild; a good one mends it.
  set(L"D1@Boss-Extrude1", 0);
  // A depth of 0 cannot be built, so the rebuild reports false.
  EXPECT_FALSE(rebuild());
  set(L"D1@Boss-Extrude1", 10);
  // Setting the depth back to 10 rebuilds the part to its first volume.
  EXPECT_TRUE(rebuild());
  EXPECT_NEAR(Volume(), before, 1e-12);
  // Features have no dimensions of other names.
  EXPECT_FALSE(dimension(L"D3@Boss-Extrude1"));
  // A sketch has no dimension under this name.
  EXPECT_FALSE(dimension(L"D1@Sketch1"));
}

// A dimension set to NaN or an infinity is refused where it is set: the
// dimension keeps its value and the part stays as built, so a rebuild has
// nothing to make again; under a deadline already past, where any feature
// made again on the kernel would fail, both rebuild members are done. An
// extrusion asked for such a depth makes no feature.
TEST_F(PartTest, ANonFiniteDimensionIsRefusedBeforeTheKernel) {
  Sketch(L"Front Plane", [](sim::ISketchManager* s) { Rectangle(s, -0.01, -0.01, 0.01, 0.01); });
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.010, 0));
  const double plate = Volume();
  auto addins = doc_.as<sim::IModelDocAddins>();
  ASSERT_TRUE(addins);
  Text name(L"D1@Boss-Extrude1");
  ComPtr<pc::IDispatch> found;
  // Parameter answers S_OK along with the boss's depth dimension.
  ASSERT_EQ(addins->Parameter(name.s, found.put()), pc::S_OK);
  auto depth = found.as<sim::IDimension>();
  ASSERT_TRUE(depth);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // A quiet NaN, +infinity and -infinity each go through the same steps.
  for (const double value : {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf}) {
    SCOPED_TRACE(value);
    int32_t result = -1;
    pc::Variant configurations;
    // The call itself answers S_OK; the refusal shows only in result, and the value is left at 10
    // mm.
    EXPECT_EQ(depth->SetValue3(value, sim::kThisConfiguration, configurations, &result), pc::S_OK);
    EXPECT_EQ(result, sim::kSetValueInvalidInput);
    double held = 0;
    ASSERT_EQ(depth->GetValue2(nullptr, &held), pc::S_OK);
    EXPECT_EQ(held, 10);
    {
      // A deadline of 0 ms is already past for the rest of this block. It ends at the closing
      // brace, before the extrusions below.
      platform::base::WorkDeadline past{std::chrono::milliseconds(0)};
      VARIANT_BOOL rebuilt = F, done = F;
      EXPECT_EQ(addins->EditRebuild3(&rebuilt), pc::S_OK);
      EXPECT_TRUE(rebuilt);
      EXPECT_EQ(doc_->EditRebuild(&done), pc::S_OK);
      EXPECT_TRUE(done);
    }
    // The 20 x 20 x 10 mm plate is unchanged.
    EXPECT_NEAR(Volume(), plate, 1e-12);
    // A second rectangle off the plate, so a boss of finite depth here would have added a body.
    Sketch(L"Front Plane", [](sim::ISketchManager* s) { Rectangle(s, 0.02, 0.02, 0.03, 0.03); });
    // The non-finite value is used first as the single-direction depth, then as the second
    // direction's depth with 10 mm in the first.
    EXPECT_FALSE(Extrude(T, F, sim::kEndBlind, 0, value, 0));
    EXPECT_FALSE(Extrude(F, F, sim::kEndBlind, sim::kEndBlind, 0.01, value));
    EXPECT_NEAR(Volume(), plate, 1e-12);
    // A helix of such a height or pitch, a shell of such a thickness.
    doc_->ClearSelection2(T);
    Sketch(L"Front Plane", [](sim::ISketchManager* s) {
      ComPtr<pc::IDispatch> circle;
      s->CreateCircleByRadius(0, 0, 0, 0.005, circle.put());
    });
    // First the height, then the pitch, is non-finite; each call answers E_FAIL.
    EXPECT_EQ(doc_->InsertHelix(F, F, F, F, 2, value, 0.002, 0, 0, 0), pc::E_FAIL);
    EXPECT_EQ(doc_->InsertHelix(F, F, F, F, 2, 0.01, value, 0, 0, 0), pc::E_FAIL);
    // The plate's top face, at z = 0.010, is selected for the shell.
    ASSERT_TRUE(SelectAt(L"FACE", 0, 0, 0.010));
    int32_t before = 0, after = 0;
    features_->GetFeatureCount(F, &before);
    // The call answers S_OK, but no feature is added and the volume stays the same.
    EXPECT_EQ(doc_->InsertFeatureShell(value, F), pc::S_OK);
    features_->GetFeatureCount(F, &after);
    EXPECT_EQ(after, before);
    EXPECT_NEAR(Volume(), plate, 1e-12);
  }
}

// How a member answered: its HRESULT, and whether its out value was left
// false, empty or null.
struct Answer {
  // The HRESULT the member returned.
  pc::HRESULT hr;
  // True when the out value was found in its cleared state, or when the member has no out value.
  bool cleared;
};
template <class I, class Call>
Answer WithObject(Call call) {
  // The out pointer starts null, so cleared means it is still null after the call.
  ComPtr<I> out;
  const pc::HRESULT hr = call(out.put());
  return {hr, !out};
}
template <class Call>
Answer WithFlag(Call call) {
  // The flag starts as T, so cleared is seen only if the member wrote F.
  VARIANT_BOOL out = T;
  const pc::HRESULT hr = call(&out);
  return {hr, out == F};
}
template <class Call>
Answer WithArray(Call call) {
  // The out array starts with three doubles, so cleared is seen only if the member left it
  // VT_EMPTY.
  pc::Variant out = DoubleArray({1, 2, 3});
  // The Variant is passed as the VARIANT it wraps.
  const pc::HRESULT hr = call(static_cast<pc::VARIANT*>(&out));
  return {hr, out.vt == pc::VT_EMPTY};
}
template <class Call>
Answer WithCount(Call call) {
  // The count starts at -1, so cleared is seen only if the member wrote 0.
  int32_t out = -1;
  const pc::HRESULT hr = call(&out);
  return {hr, out == 0};
}
template <class Call>
Answer Plain(Call call) {
  // For members with no out value, only the HRESULT is checked.
  return {call(), true};
}

// The kernel throws inside each member of the part's objects that logs a
// call (a scripted failure): the exception never leaves the member, which
// answers E_FAIL with its out value cleared, and the part goes on working.
TEST_F(PartTest, AKernelExceptionInAnyMemberAnswersEFail) {
  // line holds one sketch line, kept as an entity to select in a row below.
  ComPtr<pc::IDispatch> line;
  Sketch(L"Front Plane", [&](sim::ISketchManager* s) {
    Rectangle(s, -0.01, -0.01, 0.01, 0.01);
    s->CreateLine(-0.005, 0, 0, 0.005, 0, 0, line.put());
  });
  // The sketch and the boss are each taken from Last right after they are made, before later steps
  // add more features.
  auto sketch = Last();
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.010, 0));
  // The 20 x 20 x 10 mm plate: 4e-6 cubic metres.
  const double plate = Volume();
  auto boss = Last();
  auto entity = line.as<sim::IEntity>();
  ASSERT_TRUE(entity && sketch && boss);
  auto body = Bodies().front();
  pc::Variant list;
  // list is reused for faces, edges and vertices; the first of each becomes that row's object.
  body->GetFaces(list.put());
  auto face = Objects<sim::IFace2>(list).front();
  body->GetEdges(list.put());
  auto edge = Objects<sim::IEdge>(list).front();
  body->GetVertices(list.put());
  auto vertex = Objects<sim::IVertex>(list).front();
  auto part = doc_.as<sim::IPartDoc>();
  auto addins = doc_.as<sim::IModelDocAddins>();
  ASSERT_TRUE(face && edge && vertex && part && addins);
  // These strings and arrays are built once so they outlive every row's call: a feature name, an
  // empty name, a type, a new name, three points, a ray straight down the z axis, a colour array
  // and an empty variant.
  Text name(L"Boss-Extrude1"), none(L""), kind(L"FACE"), renamed(L"Renamed");
  const pc::Variant points[3] = {DoubleArray({0, 0, 0}), DoubleArray({1, 0, 0}), DoubleArray({0, 1, 0})};
  const pc::Variant ray = DoubleArray({0, 0, 1, 0, 0, -1}), colour = DoubleArray({1, 0, 0}), empty;

  using F1 = sim::IFeature**;
  // Each row names the logged member the kernel is made to throw in, and gives a call to that
  // member that reports its Answer.
  struct Row {
    const char* member;
    std::function<Answer()> call;
  };
  const Row rows[] = {
      {"ModelDoc.Extension",
       [&] { return WithObject<sim::IModelDocExtension>([&](auto o) { return doc_->GetExtension(o); }); }},
      {"ModelDoc.SketchManager",
       [&] { return WithObject<sim::ISketchManager>([&](auto o) { return doc_->GetSketchManager(o); }); }},
      {"ModelDoc.FeatureManager",
       [&] { return WithObject<sim::IFeatureManager>([&](auto o) { return doc_->GetFeatureManager(o); }); }},
      {"ModelDoc.SelectionManager",
       [&] { return WithObject<sim::ISelectionMgr>([&](auto o) { return doc_->GetSelectionManager(o); }); }},
      {"ModelDoc.FirstFeature", [&] { return WithObject<sim::IFeature>([&](auto o) { return doc_->FirstFeature(o); }); }},
      {"ModelDoc.ClearSelection2", [&] { return Plain([&] { return doc_->ClearSelection2(T); }); }},
      {"ModelDoc.ClearSelection", [&] { return Plain([&] { return doc_->ClearSelection(); }); }},
      {"ModelDoc.AddToDB", [&] { return Plain([&] { return doc_->SetAddToDB(T); }); }},
      {"ModelDoc.InsertSketch", [&] { return Plain([&] { return doc_->InsertSketch(T); }); }},
      {"ModelDoc.Insert3DSketch", [&] { return Plain([&] { return doc_->Insert3DSketch(T); }); }},
      {"ModelDoc.CreatePoint",
       [&] { return WithObject<pc::IDispatch>([&](auto o) { return doc_->CreatePoint(0, 0, 0, o); }); }},
      {"ModelDoc.EditRebuild", [&] { return WithFlag([&](auto o) { return doc_->EditRebuild(o); }); }},
      {"ModelDoc.EditRebuild3", [&] { return WithFlag([&](auto o) { return addins->EditRebuild3(o); }); }},
      {"ModelDoc.ViewZoomToFit", [&] { return Plain([&] { return doc_->ViewZoomToFit(); }); }},
      {"ModelDoc.CreatePlaneFixed",
       [&] {
         return WithObject<pc::IDispatch>(
             [&](auto o) { return doc_->CreatePlaneFixed(points[0], points[1], points[2], T, o); });
       }},
      {"ModelDoc.BlankSketch", [&] { return Plain([&] { return doc_->BlankSketch(); }); }},
      {"ModelDoc.BlankRefGeom", [&] { return Plain([&] { return doc_->BlankRefGeom(); }); }},
      {"ModelDoc.InsertAxis", [&] { return WithFlag([&](auto o) { return doc_->InsertAxis(T, o); }); }},
      {"ModelDoc.InsertHelix",
       [&] { return Plain([&] { return doc_->InsertHelix(F, F, F, F, 2, 0.01, 0.002, 0, 0, 0); }); }},
      {"ModelDoc.InsertCompositeCurve", [&] { return WithFlag([&](auto o) { return doc_->InsertCompositeCurve(o); }); }},
      {"ModelDoc.InsertFeatureShell", [&] { return Plain([&] { return doc_->InsertFeatureShell(0.001, F); }); }},
      {"ModelDoc.SelectByRay",
       [&] { return WithFlag([&](auto o) { return doc_->SelectByRay(ray, sim::kSelFaces, o); }); }},
      {"PartDoc.FeatureByName",
       [&] { return WithObject<pc::IDispatch>([&](auto o) { return part->FeatureByName(name.s, o); }); }},
      {"PartDoc.GetBodies", [&] { return WithArray([&](auto o) { return part->GetBodies(o); }); }},
      {"Extension.SelectByID2",
       [&] {
         return WithFlag([&](auto o) { return ext_->SelectByID2(none.s, kind.s, 0, 0, 0.01, F, 0, nullptr, 0, o); });
       }},
      {"Extension.GetLastFeatureAdded",
       [&] { return WithObject<sim::IFeature>([&](auto o) { return ext_->GetLastFeatureAdded(o); }); }},
      {"Extension.SetUserPreferenceToggle",
       [&] { return WithFlag([&](auto o) { return ext_->SetUserPreferenceToggle(1, 0, T, o); }); }},
      {"Extension.GetMassProperties",
       [&] {
         // status starts at 7, so this row counts as cleared only if the member also set status to
         // 0.
         int32_t status = 7;
         Answer a = WithArray([&](auto o) { return ext_->GetMassProperties(1, &status, o); });
         a.cleared = a.cleared && status == 0;
         return a;
       }},
      {"SketchManager.AddToDB", [&] { return Plain([&] { return sketch_->SetAddToDB(T); }); }},
      {"SketchManager.InsertSketch", [&] { return Plain([&] { return sketch_->InsertSketch(T); }); }},
      {"SketchManager.CreateLine",
       [&] { return WithObject<pc::IDispatch>([&](auto o) { return sketch_->CreateLine(0, 0, 0, 1, 0, 0, o); }); }},
      {"SketchManager.CreateArc",
       [&] {
         return WithObject<pc::IDispatch>([&](auto o) { return sketch_->CreateArc(0, 0, 0, 1, 0, 0, 0, 1, 0, 1, o); });
       }},
      {"SketchManager.CreateCircleByRadius",
       [&] { return WithObject<pc::IDispatch>([&](auto o) { return sketch_->CreateCircleByRadius(0, 0, 0, 1, o); }); }},
      {"SketchManager.CreateEllipse",
       [&] {
         return WithObject<pc::IDispatch>([&](auto o) { return sketch_->CreateEllipse(0, 0, 0, 2, 0, 0, 0, 1, 0, o); });
       }},
      {"SketchManager.CreateEllipticalArc",
       [&] {
         return WithObject<pc::IDispatch>([&](auto o) {
           return sketch_->CreateEllipticalArc(0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 0, 0, 0, 1, 0, 1, o);
         });
       }},
      {"SketchManager.CreateSplineByParameters",
       [&] {
         return WithObject<pc::IDispatch>([&](auto o) { return sketch_->CreateSplineByParameters(empty, o); });
       }},
      {"SketchManager.CreatePoint",
       [&] { return WithObject<pc::IDispatch>([&](auto o) { return sketch_->CreatePoint(0, 0, 0, o); }); }},
      {"SketchManager.SketchUseEdge", [&] { return WithFlag([&](auto o) { return sketch_->SketchUseEdge(F, o); }); }},
      {"FeatureManager.GetFeatureCount",
       [&] { return WithCount([&](auto o) { return features_->GetFeatureCount(F, o); }); }},
      {"FeatureManager.GetFeatures", [&] { return WithArray([&](auto o) { return features_->GetFeatures(F, o); }); }},
      {"FeatureManager.FeatureExtrusion",
       [&] {
         return WithObject<sim::IFeature>([&](F1 o) {
           return features_->FeatureExtrusion(T, F, F, 0, 0, 0.01, 0, F, F, F, F, 0, 0, F, F, F, F, T, T, T, 0, 0.0,
                                              F, o);
         });
       }},
      {"FeatureManager.FeatureCut",
       [&] {
         return WithObject<sim::IFeature>([&](F1 o) {
           return features_->FeatureCut(T, F, F, 0, 0, 0.01, 0, F, F, F, F, 0, 0, F, F, F, F, F, T, T, o);
         });
       }},
      {"FeatureManager.FeatureCutWithStart",
       [&] {
         return WithObject<sim::IFeature>([&](F1 o) {
           return features_->FeatureCutWithStart(T, F, F, 0, 0, 0.01, 0, F, F, F, F, 0, 0, F, F, F, F, F, T, T, F, F,
                                                 F, 0, 0.0, F, o);
         });
       }},
      {"FeatureManager.FeatureRevolve",
       [&] {
         return WithObject<sim::IFeature>(
             [&](F1 o) { return features_->FeatureRevolve(kPi, F, 0, 0, 0, T, T, T, o); });
       }},
      {"FeatureManager.FeatureRevolveCut",
       [&] {
         return WithObject<sim::IFeature>([&](F1 o) { return features_->FeatureRevolveCut(kPi, F, 0, 0, 0, T, T, o); });
       }},
      {"FeatureManager.InsertProtrusionSwept",
       [&] {
         return WithObject<sim::IFeature>([&](F1 o) {
           return features_->InsertProtrusionSwept(F, F, 0, F, F, 0, 0, F, 0.0, 0.0, 0, 0, T, T, T, 0.0, F, o);
         });
       }},
      {"FeatureManager.InsertCutSwept",
       [&] {
         return WithObject<sim::IFeature>([&](F1 o) {
           return features_->InsertCutSwept(F, F, 0, F, F, 0, 0, F, 0.0, 0.0, 0, 0, T, T, 0.0, F, o);
         });
       }},
      {"FeatureManager.InsertProtrusionBlend",
       [&] {
         return WithObject<sim::IFeature>([&](F1 o) {
           return features_->InsertProtrusionBlend(F, F, F, 1.0, 0, 0, 0, 0, F, F, F, 0, 0, 0, T, T, T, o);
         });
       }},
      {"FeatureManager.InsertCutBlend",
       [&] {
         return WithObject<sim::IFeature>(
             [&](F1 o) { return features_->InsertCutBlend(F, F, F, 1.0, 0, 0, F, 0, 0, 0, T, T, o); });
       }},
      {"FeatureManager.FeatureFillet",
       [&] {
         return WithObject<sim::IFeature>(
             [&](F1 o) { return features_->FeatureFillet(195, 0.001, 0, 0, empty, empty, empty, o); });
       }},
      {"FeatureManager.InsertFeatureChamfer",
       [&] {
         return WithObject<sim::IFeature>(
             [&](F1 o) { return features_->InsertFeatureChamfer(4, 1, 0.001, 0.7, 0, 0, 0, 0, o); });
       }},
      {"FeatureManager.InsertWrapFeature",
       [&] { return WithObject<sim::IFeature>([&](F1 o) { return features_->InsertWrapFeature(1, 0.001, F, o); }); }},
      {"FeatureManager.FeatureCircularPattern",
       [&] {
         return WithObject<sim::IFeature>(
             [&](F1 o) { return features_->FeatureCircularPattern(2, kPi, F, none.s, F, o); });
       }},
      {"FeatureManager.FeatureLinearPattern",
       [&] {
         return WithObject<sim::IFeature>(
             [&](F1 o) { return features_->FeatureLinearPattern(2, 0.01, 1, 0, F, F, none.s, none.s, F, o); });
       }},
      {"FeatureManager.InsertMirrorFeature",
       [&] { return WithObject<sim::IFeature>([&](F1 o) { return features_->InsertMirrorFeature(F, F, F, F, o); }); }},
      {"FeatureManager.InsertMoveCopyBody",
       [&] {
         return WithObject<sim::IFeature>(
             [&](F1 o) { return features_->InsertMoveCopyBody(1, 0, 0, 0.01, 0, 0, 0, 0, 0, 0, F, 1, o); });
       }},
      {"FeatureManager.InsertCombineFeature",
       [&] {
         return WithObject<sim::IFeature>([&](F1 o) { return features_->InsertCombineFeature(15901, nullptr, empty, o); });
       }},
      {"FeatureManager.StartVariablePitchHelix",
       [&] { return WithFlag([&](auto o) { return features_->StartVariablePitchHelix(F, F, 0, 0, o); }); }},
      {"FeatureManager.AddVariablePitchHelixRow",
       [&] { return WithFlag([&](auto o) { return features_->AddVariablePitchHelixRow(0, 0.01, 0.002, o); }); }},
      {"FeatureManager.EndVariablePitchHelix",
       [&] { return WithObject<sim::IFeature>([&](F1 o) { return features_->EndVariablePitchHelix(o); }); }},
      {"SelectionMgr.GetSelectedObjectCount2",
       [&] { return WithCount([&](auto o) { return selection_->GetSelectedObjectCount2(-1, o); }); }},
      {"SelectionMgr.GetSelectedObject6",
       [&] { return WithObject<pc::IDispatch>([&](auto o) { return selection_->GetSelectedObject6(1, -1, o); }); }},
      {"SelectionMgr.SetSelectedObjectMark",
       [&] { return WithFlag([&](auto o) { return selection_->SetSelectedObjectMark(1, 1, 0, o); }); }},
      {"Feature.SetName", [&] { return Plain([&] { return boss->SetName(renamed.s); }); }},
      {"Feature.Select2", [&] { return WithFlag([&](auto o) { return boss->Select2(F, 0, o); }); }},
      {"Feature.SetMaterialPropertyValues",
       [&] { return Plain([&] { return boss->SetMaterialPropertyValues(colour, 0, empty); }); }},
      {"Feature.SetSuppressed", [&] { return WithFlag([&](auto o) { return sketch->SetSuppressed(T, o); }); }},
      {"SketchEntity.Select2", [&] { return WithFlag([&](auto o) { return entity->Select2(F, 0, o); }); }},
      {"Body.Select", [&] { return WithFlag([&](auto o) { return body->Select2(F, 0, o); }); }},
      {"Body.SetMaterialPropertyValues",
       [&] { return Plain([&] { return body->SetMaterialPropertyValues(colour, 0, empty); }); }},
      {"Face.Select", [&] { return WithFlag([&](auto o) { return face.as<sim::IEntity>()->Select2(F, 0, o); }); }},
      {"Edge.Select", [&] { return WithFlag([&](auto o) { return edge.as<sim::IEntity>()->Select2(F, 0, o); }); }},
      {"Vertex.Select", [&] { return WithFlag([&](auto o) { return vertex.as<sim::IEntity>()->Select2(F, 0, o); }); }},
  };
  // The rows run one after another against the same part.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.member);
    // Clearing the log first means the check below sees only this row's calls.
    model_->clearCalls();
    // Arms one kernel throw for the next call logged under this member name.
    model_->failKernel(row.member, 1);
    const Answer answer = row.call();
    // Cleared after the call, so a throw the row did not use cannot carry over to the next row.
    model_->clearFailures();
    EXPECT_EQ(answer.hr, pc::E_FAIL);
    EXPECT_TRUE(answer.cleared);
    // The call was logged, and failed.
    const auto calls = model_->calls();
    // An entry beginning with the member name shows the call reached the log.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [&](const std::string& c) { return c.rfind(row.member, 0) == 0; }));
  }
  // The part is as it was and goes on being modelled.
  EXPECT_NEAR(Volume(), plate, 1e-12);
  Sketch(L"Front Plane", [](sim::ISketchManager* s) { Rectangle(s, 0.02, 0.02, 0.03, 0.03); });
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.010, 0));
  // The new 10 x 10 x 10 mm boss adds 1e-6 to the plate's 4e-6, giving 5e-6, which is 1.25 times
  // the plate.
  EXPECT_NEAR(Volume(), plate * 1.25, 1e-12);
}

// The tooth space of a spur gear of module 0.01 mm (20 teeth), as the model
// builder draws it (metres), cut along the gear's face width of 0.1 mm, and
// scaled: where its fillets are shorter than the kernel's sweep tolerance,
// the kernel's pipe maker, asked for it, read a section it never made (a
// crash). The call makes no feature. The tooth space as it is, or a
// thousand times larger, sweeps.
TEST_F(PartTest, ASweepFinerThanTheKernelBuildsMakesNoFeature) {
  // One sketch arc: centre (xc, yc), start (xs, ys), end (xe, ye) and direction, in the order
  // CreateArc takes them.
  struct Arc {
    double xc, yc, xs, ys, xe, ye;
    int32_t direction;
  };
  const Arc space[] = {
      {0, 0, 1.3259034828085536e-05, 1.0919797615078594e-04, -1.3259034828085534e-05, 1.0919797615078593e-04, 1},
      {-6.0046857222364484e-05, 7.626134295518852e-05, -4.358766979773476e-06, 8.9405114704308377e-05,
       -1.3259034828085534e-05, 1.0919797615078594e-04, 1},
      {-1.9256210301950294e-06, 8.9979397551039845e-05, -1.8721315571340562e-06, 8.747996984128872e-05,
       -4.3587669797734947e-06, 8.9405114704308377e-05, -1},
      {0, 0, 1.8721315571340504e-06, 8.7479969841288734e-05, -1.8721315571340564e-06, 8.747996984128872e-05, 1},
      {1.9256210301950227e-06, 8.9979397551039818e-05, 1.87213155713405e-06, 8.747996984128872e-05,
       4.3587669797734608e-06, 8.940511470430835e-05, 1},
      {6.004685722236468e-05, 7.6261342955188412e-05, 1.3259034828085534e-05, 1.0919797615078594e-04,
       4.3587669797734625e-06, 8.940511470430835e-05, 1},
  };
  // Module 0.01 teeth (scale 1) are swept in millimetres, where a ten
  // thousandth of them still has edges finer than the pipe's tolerance.
  for (const double scale : {1e-4, 1.0, 1000.0}) {
    doc_->ClearSelection2(T);
    Sketch(L"Front Plane", [&](sim::ISketchManager* s) {
      for (const Arc& a : space) {
        ComPtr<pc::IDispatch> arc;
        // Every coordinate is multiplied by scale; z stays 0.
        s->CreateArc(a.xc * scale, a.yc * scale, 0, a.xs * scale, a.ys * scale, 0, a.xe * scale, a.ye * scale, 0,
                     a.direction, arc.put());
      }
    });
    // The profile sketch is taken before the 3D sketch is added.
    auto profile = Last();
    // The path goes into its own 3D sketch, opened and closed around the line.
    ASSERT_EQ(doc_->Insert3DSketch(T), pc::S_OK);
    ComPtr<pc::IDispatch> line;
    // The path is a straight 3D line from (0, 1e-4 * scale, 0), rising along z by 1e-4 * scale.
    sketch_->CreateLine(0, 1e-4 * scale, 0, 0, 1e-4 * scale, 1e-4 * scale, line.put());
    ASSERT_EQ(doc_->Insert3DSketch(T), pc::S_OK);
    auto path = Last();
    // At scale 1e-4 the sweep makes no feature; at 1 and 1000 it does.
    EXPECT_EQ(static_cast<bool>(SweptBoss(profile.get(), path.get(), T)), scale >= 1) << "scale " << scale;
  }
}

// A feature operation asked for after its caller's deadline makes nothing,
// and one that runs past it is stopped inside the kernel: a plate cut by 400
// holes given no time, and given 20 ms, far less than the cut takes. The
// same cut without a deadline builds.
TEST_F(PartTest, WorkPastTheCallersDeadlineMakesNoFeature) {
  // A 200 x 200 mm plate, 10 mm thick: 4e-4 cubic metres.
  Sketch(L"Front Plane", [](sim::ISketchManager* s) { Rectangle(s, 0, 0, 0.2, 0.2); });
  ASSERT_TRUE(Extrude(T, F, sim::kEndBlind, 0, 0.01, 0));
  const double plate = Volume();
  auto holes = [&] {
    // Each call makes a new sketch of the holes and leaves it selected alone.
    Sketch(L"Front Plane", [](sim::ISketchManager* s) {
      for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
          ComPtr<pc::IDispatch> circle;
          // Holes of radius 3 mm on a 10 mm grid with centres from (5, 5) to (195, 195) mm: 400
          // holes, each wholly inside the plate and clear of its neighbours.
          s->CreateCircleByRadius(0.005 + 0.01 * i, 0.005 + 0.01 * j, 0, 0.003, circle.put());
        }
    });
  };
  for (int milliseconds : {0, 20}) {
    holes();
    // The deadline lives until the end of this iteration, so it covers the cut but not the next
    // iteration's sketch.
    platform::base::WorkDeadline deadline{std::chrono::milliseconds(milliseconds)};
    EXPECT_FALSE(Cut(T, sim::kEndBlind, 0.01)) << milliseconds << " ms";
    // Neither the refused cut nor the stopped one changes the plate.
    EXPECT_NEAR(Volume(), plate, 1e-12) << milliseconds << " ms";
  }
  // A fresh hole sketch, with no deadline in scope.
  holes();
  EXPECT_TRUE(Cut(T, sim::kEndBlind, 0.01));
  // 400 * pi * 0.003^2 * 0.01 is about 1.131e-4, so about 2.869e-4 of the plate's 4e-4 remains;
  // the tolerance here is 1e-9.
  EXPECT_NEAR(Volume(), plate - 400 * kPi * 0.003 * 0.003 * 0.01, 1e-9);
}

// A square swept along a helix of a small helix angle (a helical gear's
// tooth space at 0.001 to 3 degrees): the edges along the helix are nearly
// straight, within the kernel's precision of a circle of a radius many
// times their length and, below a hundredth of a degree, of their chord.
// They read back as the curves they are, not as circles, and asking for
// them answers (it does not throw out of the call).
TEST_F(PartTest, EdgesAlongAHelixOfASmallHelixAngleReadBackAsCurves) {
  // The helix's radius and height, 10 mm each.
  const double radius = 0.01, height = 0.01;
  for (const double degrees : {0.001, 0.01, 1.0, 3.0}) {
    doc_->ClearSelection2(T);
    Sketch(L"Front Plane", [&](sim::ISketchManager* s) {
      ComPtr<pc::IDispatch> circle;
      s->CreateCircleByRadius(0, 0, 0, radius, circle.put());
    });
    // The helix angle from the axis: tan(beta) = 2 pi r / lead.
    const double lead = 2 * kPi * radius / std::tan(degrees * kPi / 180);
    // Height, then lead, then height / lead, which is the number of turns over that height.
    ASSERT_EQ(doc_->InsertHelix(F, F, F, F, 2, height, lead, height / lead, 0, 0), pc::S_OK) << degrees;
    auto helix = Last();
    // A 1 mm square centred on the circle at (radius, 0).
    Sketch(L"Front Plane", [&](sim::ISketchManager* s) { Rectangle(s, radius - 5e-4, -5e-4, radius + 5e-4, 5e-4); });
    auto profile = Last();
    // With merge F the sweep is a body of its own, read below as the last entry of Bodies().
    ASSERT_TRUE(SweptBoss(profile.get(), helix.get(), F)) << degrees;

    int rising = 0;
    // The swept body's edges, read through a lambda that is called in place.
    for (const auto& edge : Objects<sim::IEdge>([&] {
           pc::Variant edges;
           Bodies().back()->GetEdges(edges.put());
           return edges;
         }())) {
      pc::Variant params;
      ASSERT_EQ(edge->GetCurveParams2(params.put()), pc::S_OK) << degrees;
      const std::vector<double> p = Doubles(params);
      ASSERT_GE(p.size(), 6u);
      // Values 2 and 5 are the start and end z. Edges rising less than half the 10 mm height lie
      // across the sweep's ends and are skipped.
      if (std::abs(p[5] - p[2]) < height / 2) continue;
      ++rising;
      ComPtr<sim::ICurve> curve;
      ASSERT_EQ(edge->GetCurve(curve.put()), pc::S_OK) << degrees;
      ASSERT_TRUE(curve) << degrees;
      int32_t kind = 0;
      curve->Identity(&kind);
      EXPECT_EQ(kind, sim::kCurveBSpline) << degrees << " degrees";
    }
    // One rising edge for each corner of the square.
    EXPECT_EQ(rising, 4) << degrees << " degrees";
  }
}
