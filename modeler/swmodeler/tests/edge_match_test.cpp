// Edges of real bodies extruded by the simulated SolidWorks from a contour,
// matched back to that contour through the process's connection: lines and
// arcs of a rounded plate, the circles of a cylinder, and the selections
// that matching leaves.
#include <gtest/gtest.h>

#include "modeler/swmodeler/KVXContourKeyPoints.h"
#include "modeler/swmodeler/KVXSWConnection.h"
#include "modeler/swmodeler/KVXSWEdgeMatch.h"
#include "modeler/swmodeler/KVXSWTolerance.h"
#include "modeler/swmodeler/KVXSWVariants.h"
#include "modeler/swmodeler/tests/part_features.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/com/bstr.h"

using platform::com::Bstr;
using platform::com::IDispatch;
using platform::com::Variant;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::com::VARIANT_TRUE;

namespace {

constexpr double kDepth = 0.01;

// SolidWorks runs for the whole program; the connection is made once.
class SolidWorksRunning : public ::testing::Environment {
 public:
  void SetUp() override {
    sw::Installation installation;
    installation.version = 20;
    installation.programPath = L"C:\\Program Files\\SolidWorks Corp\\SLDWORKS\\SLDWORKS.exe";
    installation.startupDelayMs = 0;
    sw::install(installation);
    sw::start();
    ASSERT_EQ(KVXSWConnection::Instance().GetStatus(), KVXSW_CONNECTED);
  }
  void TearDown() override { sw::uninstall(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SolidWorksRunning);

KVXArc Arc(KVXPoint start, KVXPoint end, KVXPoint centre, KVXVector normal, double radius, bool closed = false) {
  return KVXArc(radius, start, end, centre, normal, false, closed);
}

// A plate of 40 x 40 mm at z = 0 whose corner at (40, 40) is rounded with
// a radius of 20 mm: four lines and a quarter arc, counter-clockwise.
KVXContour RoundedPlate(double z = 0.0) {
  KVXContour c;
  c.AddLine(KVXLine({0, 0, z}, {0.04, 0, z}));
  c.AddLine(KVXLine({0.04, 0, z}, {0.04, 0.02, z}));
  c.AddArc(Arc({0.04, 0.02, z}, {0.02, 0.04, z}, {0.02, 0.02, z}, {0, 0, 1}, 0.02));
  c.AddLine(KVXLine({0.02, 0.04, z}, {0, 0.04, z}));
  c.AddLine(KVXLine({0, 0.04, z}, {0, 0, z}));
  return c;
}

KVXContour Circle(double z = 0.0) {
  KVXContour c;
  c.AddArc(Arc({0.01, 0, z}, {0.01, 0, z}, {0, 0, z}, {0, 0, 1}, 0.01, true));
  return c;
}

class EdgeMatch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY); }
  void TearDown() override { connection().Reset(); }
  static KVXSWConnection& connection() { return KVXSWConnection::Instance(); }

  // Sketches the contour on the Front plane and extrudes it by kDepth; the
  // part's one body.
  ComPtr<sw::IBody2> Extrude(const KVXContour& contour) {
    KVXSWConnection& c = connection();
    ComPtr<sw::IModelDoc2> document = c.GetModelDoc();
    ComPtr<sw::IFeature> plane = FrontPlane();
    if (!plane) return nullptr;
    VARIANT_BOOL done = VARIANT_FALSE;
    plane->Select2(VARIANT_FALSE, 0, &done);
    document->InsertSketch(VARIANT_TRUE);
    ComPtr<sw::ISketchManager> sketch = c.GetSketchManager();
    if (!done) return nullptr;
    for (const KVXContourKey& key : contour.m_keys) {
      ComPtr<IDispatch> segment;
      if (key.m_nKind == KVXContour::kLine) {
        const KVXLine& l = contour.m_lines[key.m_nIndex];
        sketch->CreateLine(l.m_ptStart.m_x, l.m_ptStart.m_y, 0, l.m_ptEnd.m_x, l.m_ptEnd.m_y, 0, segment.put());
      } else if (key.m_nKind == KVXContour::kArc) {
        const KVXArc& a = contour.m_arcs[key.m_nIndex];
        if (a.m_bFullCircle)
          sketch->CreateCircleByRadius(a.m_ptCenter.m_x, a.m_ptCenter.m_y, 0, a.m_dRadius, segment.put());
        else
          sketch->CreateArc(a.m_ptCenter.m_x, a.m_ptCenter.m_y, 0, a.m_ptStart.m_x, a.m_ptStart.m_y, 0,
                            a.m_ptEnd.m_x, a.m_ptEnd.m_y, 0, a.m_vecNormal.m_z > 0 ? 1 : -1, segment.put());
      }
      if (!segment) return nullptr;
    }
    document->InsertSketch(VARIANT_TRUE);
    ComPtr<sw::IFeature> profile;
    c.GetExtension()->GetLastFeatureAdded(profile.put());
    if (!profile) return nullptr;
    document->ClearSelection2(VARIANT_TRUE);
    profile->Select2(VARIANT_FALSE, 0, &done);
    ComPtr<sw::IFeatureManager> features;
    document->GetFeatureManager(features.put());
    if (!features) return nullptr;
    ComPtr<sw::IFeature> extrusion;
    features->FeatureExtrusion(VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, sw::kEndBlind, sw::kEndBlind, kDepth, 0,
                               VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0, 0, VARIANT_FALSE,
                               VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE, VARIANT_FALSE,
                               VARIANT_TRUE, sw::kStartSketchPlane, 0, VARIANT_FALSE, extrusion.put());
    document->ClearSelection2(VARIANT_TRUE);
    if (!extrusion) return nullptr;
    return OnlyBody();
  }

  // The one body of the part's solid-body folder; null unless there is
  // exactly one.
  static ComPtr<sw::IBody2> OnlyBody() {
    for (const ComPtr<sw::IFeature>& feature : PartFeatures(connection())) {
      Bstr type;
      feature->GetTypeName2(type.put());
      if (type.view() != L"SolidBodyFolder") continue;
      ComPtr<IDispatch> specific;
      feature->GetSpecificFeature2(specific.put());
      ComPtr<sw::IBodyFolder> folder = specific.as<sw::IBodyFolder>();
      if (!folder) return nullptr;
      Variant bodies;
      folder->GetBodies(bodies.put());
      std::vector<ComPtr<sw::IBody2>> list;
      if (bodies.vt != platform::com::VT_EMPTY) DispatchArrayToInterfaces(bodies, list);
      return list.size() == 1 ? list[0] : nullptr;
    }
    return nullptr;
  }

  // The reference plane that holds the points (0, 0, 0), (1, 0, 0), (0, 1, 0),
  // found among the part's planes recorded in the connection.
  ComPtr<sw::IFeature> FrontPlane() {
    for (const ComPtr<sw::IFeature>& feature : PartFeatures(connection())) {
      ComPtr<IDispatch> specific;
      feature->GetSpecificFeature2(specific.put());
      if (ComPtr<sw::IRefPlane> plane = specific.as<sw::IRefPlane>()) {
        KVXSWPlaneRecord record;
        record.m_plane = ComPtr<IDispatch>(static_cast<IDispatch*>(feature.get()));
        plane->GetTransform(record.m_transform.put());
        connection().AddPlaneRecord(record);
      }
    }
    KVXSWPlaneRecord front;
    if (connection().FindPlaneRecord({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, &front) != 0) return nullptr;
    return front.m_plane.as<sw::IFeature>();
  }

  static KVXEdgeList BodyEdges(sw::IBody2* body) {
    Variant edges;
    body->GetEdges(edges.put());
    KVXEdgeList list;
    DispatchArrayToInterfaces(edges, list);
    return list;
  }

  static double EdgeZ(const ComPtr<sw::IEdge>& edge) {
    Variant params;
    edge->GetCurveParams2(params.put());
    double p[11];
    VariantToDoubles(p, 11, params);
    EXPECT_NEAR(p[2], p[5], 1e-12);
    return p[2];
  }

  static int32_t Selected(int32_t mark) {
    ComPtr<sw::ISelectionMgr> selection;
    connection().GetModelDoc()->GetSelectionManager(selection.put());
    int32_t count = -1;
    selection->GetSelectedObjectCount2(mark, &count);
    return count;
  }
};

TEST_F(EdgeMatch, EveryEdgeOfTheBodyAgainstTheContourThatMadeIt) {
  struct Case {
    const char* name;
    KVXContour profile;
    size_t segments;
  };
  const Case cases[] = {{"rounded plate", RoundedPlate(), 5}, {"circle", Circle(), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<sw::IBody2> body = Extrude(c.profile);
    ASSERT_TRUE(body);
    const KVXEdgeList edges = BodyEdges(body.get());
    ASSERT_GT(edges.size(), c.segments);

    // The contour at the sketch plane finds the bottom edges; the same
    // contour at the extruded depth finds the top edges.
    for (double z : {0.0, kDepth}) {
      std::vector<KVXContour> contours = {c.profile};
      for (KVXLine& l : contours[0].m_lines) l.m_ptStart.m_z = l.m_ptEnd.m_z = z;
      for (KVXArc& a : contours[0].m_arcs) a.m_ptStart.m_z = a.m_ptEnd.m_z = a.m_ptCenter.m_z = z;
      KVXEdgeList matched;
      MatchEdgesToContours(edges, contours, matched);
      EXPECT_TRUE(contours.empty());
      ASSERT_EQ(matched.size(), c.segments);
      for (const auto& edge : matched) EXPECT_NEAR(EdgeZ(edge), z, 1e-9);
    }
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
  }
}

TEST_F(EdgeMatch, ArcsStoredTheOtherWayRoundAndSegmentsOffTheBody) {
  ComPtr<sw::IBody2> body = Extrude(RoundedPlate());
  ASSERT_TRUE(body);
  KVXContour other;
  // The rounded corner from its other end with the opposite normal, and a
  // line that no edge has.
  other.AddArc(Arc({0.02, 0.04, 0}, {0.04, 0.02, 0}, {0.02, 0.02, 0}, {0, 0, -1}, 0.02));
  other.AddLine(KVXLine({0, 0, 0}, {0.04, 0.04, 0}));
  std::vector<KVXContour> contours = {other};
  KVXEdgeList matched;
  MatchEdgesToContours(BodyEdges(body.get()), contours, matched);
  ASSERT_EQ(matched.size(), 1u);
  ASSERT_EQ(contours.size(), 1u);
  ASSERT_EQ(contours[0].m_keys.size(), 1u);
  EXPECT_EQ(contours[0].m_keys[0].m_nKind, KVXContour::kLine);
}

TEST_F(EdgeMatch, MatchingAtPointsSelectsAndClears) {
  struct Case {
    const char* name;
    KVXContour profile;
    size_t segments;
  };
  const Case cases[] = {{"rounded plate", RoundedPlate(), 5}, {"circle", Circle(), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<sw::IBody2> body = Extrude(c.profile);
    ASSERT_TRUE(body);
    std::vector<KVXContour> contours = {c.profile};
    KVXEdgeList matched;
    EXPECT_TRUE(MatchContourEdgesAtPoints(contours, matched));
    EXPECT_TRUE(contours.empty());
    EXPECT_EQ(matched.size(), c.segments);
    for (const auto& edge : matched) EXPECT_NEAR(EdgeZ(edge), 0.0, 1e-9);
    EXPECT_EQ(Selected(-1), 0);

    // Selecting the contour's edges leaves them selected with mark 1.
    contours = {c.profile};
    SelectContourEdges(body.get(), contours);
    EXPECT_EQ(Selected(1), static_cast<int32_t>(c.segments));
    connection().Reset();
    ASSERT_EQ(connection().NewPartDocument(), KVXSW_PART_READY);
  }
}

TEST_F(EdgeMatch, SegmentsLeftAfterPointsAreMatchedAgainstEveryEdge) {
  ComPtr<sw::IBody2> body = Extrude(RoundedPlate());
  ASSERT_TRUE(body);
  // A contour of the bottom plate and a vertical edge whose points are
  // shared with it: the points pass leaves nothing unmatched that the body
  // has, and a segment the body lacks keeps the list from emptying.
  KVXContour contour = RoundedPlate();
  contour.AddLine(KVXLine({0.01, 0.01, 0}, {0.03, 0.01, 0}));
  std::vector<KVXContour> contours = {contour};
  SelectContourEdges(body.get(), contours);
  ASSERT_EQ(contours.size(), 1u);
  EXPECT_EQ(contours[0].m_keys.size(), 1u);
  EXPECT_EQ(Selected(1), 5);
}

}  // namespace
