// Faces, bodies and colours on real bodies of the simulated SolidWorks:
// faces found through contour points, the part's bodies against the rows of
// a feature table (by name below version 18, by features from 18 on; this
// file runs in a program of each), body selection, features by name, hiding
// the last feature, colours on features and bodies, and the direct-add
// switches.
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/tests/sw_part.h"

using namespace swtest;

namespace {

class Selection : public Part {
 protected:
  static KVXBodyList Bodies() {
    KVXBodyList bodies;
    ComPtr<sw::IPartDoc> part;
    document()->QueryInterface(sw::IPartDoc::iid, reinterpret_cast<void**>(part.put()));
    Variant array;
    part->GetBodies(array.put());
    if (array.vt != platform::com::VT_EMPTY) DispatchArrayToInterfaces(array, bodies);
    return bodies;
  }
  static std::string NameOf(sw::IBody2* body) {
    Bstr name;
    body->GetName(name.put());
    return BstrToAnsi(name.get());
  }
  // The last value each direct-add switch was given.
  static std::pair<std::string, std::string> LastDirectAdd() {
    std::string document = "never", sketch = "never";
    for (const std::string& call : sw::running()->calls()) {
      if (call.rfind("ModelDoc.AddToDB(", 0) == 0) document = call.substr(17, call.size() - 18);
      if (call.rfind("SketchManager.AddToDB(", 0) == 0) sketch = call.substr(22, call.size() - 23);
    }
    return {document, sketch};
  }
  static KVXFace FaceOf(std::vector<KVXContour> contours, bool planar) {
    KVXFace face;
    face.m_contours = std::move(contours);
    face.m_bFlag = planar;
    return face;
  }
  static std::vector<double> SurfaceNormal(sw::IFace2* face) {
    Variant normal;
    face->GetNormal(normal.put());
    double n[3];
    VariantToDoubles(n, 3, normal);
    return {n[0], n[1], n[2]};
  }
};

TEST_F(Selection, FacesThroughContourPointsOnRealBodies) {
  // A block 20 x 10 x 5 mm and, beside it, a cylinder of radius 5 mm and
  // height 5 mm.
  ASSERT_TRUE(Extrude({Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005, false));
  ASSERT_TRUE(Extrude({Circle({0.05, 0, 0}, {0.055, 0, 0})}, 0.005, false));
  const double top = 0.005;  // the sketch normal of the front plane is +z
  struct Case {
    const char* name;
    KVXFace face;
    int result;
    int32_t surface;  // kind of the face found
  };
  KVXContour side;  // a vertical line on the cylinder's side
  side.AddLine(KVXLine({0.055, 0, 0.001}, {0.055, 0, 0.004}));
  KVXContour far;
  far.AddLine(KVXLine({1, 1, 1}, {1, 2, 1}));
  const Case cases[] = {
      {"block's top", FaceOf({Rectangle({0, 0, top}, {0.02, 0, 0}, {0, 0.01, 0})}, true), 0, sw::kSurfacePlane},
      {"cylinder's top", FaceOf({Circle({0.05, 0, top}, {0.055, 0, top})}, true), 0, sw::kSurfacePlane},
      {"cylinder's side", FaceOf({side}, false), 0, sw::kSurfaceCylinder},
      {"side asked as a plane", FaceOf({side}, true), -1, 0},
      {"nowhere", FaceOf({far}, true), -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document()->ClearSelection2(VARIANT_TRUE);
    ComPtr<sw::IFace2> found;
    EXPECT_EQ(FindFaceThroughContourPoints(document().get(), c.face, found), c.result);
    EXPECT_EQ(static_cast<bool>(found), c.result == 0);
    if (found) {
      ComPtr<sw::ISurface> surface;
      found->GetSurface(surface.put());
      int32_t kind = 0;
      surface->Identity(&kind);
      EXPECT_EQ(kind, c.surface);
    }
    // Whatever the search found, the direct-add switches are off again.
    const auto [documentSwitch, sketchSwitch] = LastDirectAdd();
    EXPECT_NE(documentSwitch, "true");
    EXPECT_NE(sketchSwitch, "true");
  }
  // The body search ran (the far points select nothing) and switched on
  // and off.
  EXPECT_EQ(LastDirectAdd(), std::make_pair(std::string("false"), std::string("false")));
}

TEST_F(Selection, BodiesAgainstTheFeatureTable) {
  // Body "p + q": two merged extrusions renamed p and q; body "r" alone.
  ComPtr<sw::IFeature> p = Extrude({Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005);
  ComPtr<sw::IFeature> q = Extrude({Rectangle({0.01, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005);
  Rename(p, L"p");
  Rename(q, L"q");
  KVXBodyList one = Bodies();
  ASSERT_EQ(one.size(), 1u);
  // One body: nothing to collect; the map has its one entry.
  KVXBodyList collected, mapped;
  EXPECT_FALSE(CollectGroupBodies(document().get(), {{"p", "q"}}, collected));
  EXPECT_TRUE(collected.empty());
  EXPECT_TRUE(MapBodiesToGroups(document().get(), {{"p", "q"}}, mapped));
  ASSERT_EQ(mapped.size(), 1u);

  ComPtr<sw::IFeature> r = Extrude({Rectangle({0.05, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0})}, 0.005, false);
  Rename(r, L"r");
  const KVXBodyList bodies = Bodies();
  ASSERT_EQ(bodies.size(), 2u);
  sw::IBody2* pq = bodies[0].get();
  sw::IBody2* alone = bodies[1].get();
  // A body is named after the last feature that made it.
  const std::string pqName = NameOf(pq), aloneName = NameOf(alone);
  EXPECT_EQ(pqName, "q");

  // By features: the first row holding the first name must hold them all.
  EXPECT_EQ(FindBodyGroupByFeatures(pq, {{"p"}, {"p", "q"}}), -1);
  EXPECT_EQ(FindBodyGroupByFeatures(pq, {{"x"}, {"q", "p"}}), 1);
  EXPECT_EQ(FindBodyGroupByFeatures(alone, {{"p", "q"}, {"r"}}), 1);
  // By name: rows in order, each from its last name.
  EXPECT_EQ(FindBodyGroupByName(pq, {{pqName, "a"}, {"b"}, {"c", pqName}}), 0);
  EXPECT_EQ(FindBodyGroupByName(pq, {{"p"}}), -1);

  // The version decides which.
  const KVXFeatureTable byFeatures = {{"r"}, {"p", "q"}};
  const KVXFeatureTable byNames = {{aloneName}, {pqName}};
  const bool old = connection().GetVersion() < 18;
  EXPECT_EQ(FindBodyGroup(pq, {{"p"}, {"q", "p"}}), old ? 1 : -1);
  const KVXFeatureTable table = old ? byNames : byFeatures;

  // Both bodies in rows: collected, yet false.
  collected.clear();
  EXPECT_FALSE(CollectGroupBodies(document().get(), table, collected));
  EXPECT_EQ(collected.size(), 2u);
  // One in no row: true, with the other.
  collected.clear();
  EXPECT_TRUE(CollectGroupBodies(document().get(), {table[1]}, collected));
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(NameOf(collected[0].get()), pqName);
  // Mapped to their rows' indices, then the non-empty entries in row order.
  mapped.clear();
  ASSERT_TRUE(MapBodiesToGroups(document().get(), table, mapped));
  ASSERT_EQ(mapped.size(), 2u);
  EXPECT_EQ(NameOf(mapped[0].get()), aloneName);
  EXPECT_EQ(NameOf(mapped[1].get()), pqName);
  KVXBodyList grouped;
  EXPECT_TRUE(GetGroupedBodies(document().get(), {table[1]}, grouped));
  ASSERT_EQ(grouped.size(), 1u);

  // Selected with a mark.
  EXPECT_TRUE(SelectBodies(document().get(), bodies, 256));
  EXPECT_EQ(SelectedCount(256), 2);
}

TEST_F(Selection, FeaturesByNameAndTheLastFeatureHidden) {
  ComPtr<sw::IFeature> block = Extrude({Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005);
  std::vector<ComPtr<sw::IFeature>> features;
  EXPECT_TRUE(GetFeaturesByNames(document().get(), {"Sketch1", "Missing", "Boss-Extrude1"}, features));
  ASSERT_EQ(features.size(), 2u);

  // Another mode selects the last feature and hides nothing.
  document()->ClearSelection2(VARIANT_TRUE);
  EXPECT_EQ(HideLastFeature(2), 1);
  EXPECT_EQ(SelectedCount(0), 1);
  EXPECT_EQ(FeatureState("Boss-Extrude1")["hidden"], false);
  ComPtr<IDispatch> plane;
  KVXVector normal;
  ASSERT_EQ(tools().DrawContourSketch({Circle({0, 0, 0.3}, {0.01, 0, 0.3})}, {}, plane, normal), 0);
  EXPECT_EQ(HideLastFeature(0), 0);
  EXPECT_EQ(FeatureState("Sketch2")["hidden"], true);
}

TEST_F(Selection, ColoursOnFeaturesAndBodies) {
  ComPtr<sw::IFeature> left = Extrude({Rectangle({0, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005, false);
  ComPtr<sw::IFeature> right = Extrude({Rectangle({0.05, 0, 0}, {0.02, 0, 0}, {0, 0.01, 0})}, 0.005, false);
  EXPECT_EQ(ApplyFeatureColor(left.get(), KVXColor(255, 0, 128)), 1);
  EXPECT_EQ(ApplyFeatureColor(right.get(), KVXColor(-1, 0, 0)), 0);
  EXPECT_EQ(ApplyFeatureColor(nullptr, KVXColor(1, 1, 1)), 0);
  const std::vector<double> expected = {1.0, 0.0, 128 / 255.0, 1.0, 1.0, 1.0, 0.31, 0.0, 0.0};
  EXPECT_EQ(FeatureState("Boss-Extrude1")["material"].get<std::vector<double>>(), expected);
  EXPECT_FALSE(FeatureState("Boss-Extrude2").contains("material"));

  // The right body holds twelve values already; the last three stay.
  KVXBodyList bodies = Bodies();
  ASSERT_EQ(bodies.size(), 2u);
  const double twelve[12] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 10, 11, 12};
  Variant values, none;
  DoublesToVariant(twelve, 12, values);
  bodies[1]->SetMaterialPropertyValues(values, 1, none);
  const std::string leftName = NameOf(bodies[0].get()), rightName = NameOf(bodies[1].get());
  const KVXFeatureTable rows = connection().GetVersion() < 18 ? KVXFeatureTable{{leftName}, {rightName}}
                                                               : KVXFeatureTable{{"Boss-Extrude1"}, {"Boss-Extrude2"}};
  KVXBodyList mapped;
  EXPECT_TRUE(ApplyBodyColors(document().get(), rows, {KVXColor(0, 255, 0), KVXColor(0, 0, 255)}, mapped));
  const nlohmann::json part = PartState();
  std::vector<double> leftValues, rightValues;
  for (const auto& b : part["bodies"]) {
    if (b["name"] == leftName) leftValues = b["material"].get<std::vector<double>>();
    if (b["name"] == rightName) rightValues = b["material"].get<std::vector<double>>();
  }
  EXPECT_EQ(leftValues, (std::vector<double>{0, 1, 0, 1, 1, 1, 0.31, 0, 0}));
  EXPECT_EQ(rightValues, (std::vector<double>{0, 0, 1, 1, 1, 1, 0.31, 0, 0, 10, 11, 12}));
  // A colour per row is needed; otherwise nothing changes.
  mapped.clear();
  EXPECT_TRUE(ApplyBodyColors(document().get(), rows, {KVXColor(7, 7, 7)}, mapped));
  EXPECT_EQ(PartState()["bodies"][0]["material"][1], 1);
}

TEST_F(Selection, DirectAddGuardRestoresTheSwitches) {
  // The switch calls made since `from`, in order.
  const auto since = [](size_t from) {
    std::vector<std::string> out;
    const std::vector<std::string> calls = sw::running()->calls();
    for (size_t i = from; i < calls.size(); ++i)
      if (calls[i].find(".AddToDB(") != std::string::npos) out.push_back(calls[i]);
    return out;
  };
  const size_t start = sw::running()->calls().size();
  {
    DirectAddGuard guard(false);
    EXPECT_TRUE(since(start).empty());
    EXPECT_TRUE(guard.Enable());
    EXPECT_TRUE(guard.Enable());  // switched once only
    EXPECT_EQ(since(start), (std::vector<std::string>{"ModelDoc.AddToDB(true)", "SketchManager.AddToDB(true)"}));
  }
  EXPECT_EQ(since(start).size(), 4u);
  EXPECT_EQ(LastDirectAdd(), std::make_pair(std::string("false"), std::string("false")));
  const size_t second = sw::running()->calls().size();
  DirectAddGuard guard(true);
  EXPECT_EQ(guard.Disable(), 1);
  EXPECT_EQ(guard.Disable(), 1);
  EXPECT_EQ(since(second).size(), 4u);
  EXPECT_EQ(LastDirectAdd(), std::make_pair(std::string("false"), std::string("false")));
}

}  // namespace
