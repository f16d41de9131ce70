// Extrude-and-match over a closed contour of 200 segments (100 lines and 100
// arcs), through the simulated SolidWorks and with the same kernel
// operations called directly: sketch the contour, extrude it, read every
// edge of the body back and match it to the contour's segments. The ratio
// line is the simulation's overhead on top of the kernel (target 1.2 or
// less).
//
// Repetitions are interleaved at random, so that a busy machine slows both
// sides alike, and the summary uses each side's median.
//   build/bin/sldworks_bench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include "tests/support/bench_ratio.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeSegment.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/safearray.h"

namespace pc = platform::com;
namespace sim = platform::cad::sldworks;
using pc::ComPtr;
using pc::VARIANT_BOOL;

namespace {

constexpr int kSegments = 200;
// 200 segments alternate line and arc, 100 of each, on a circle of radius kRadius, extruded by
// kDepth.
constexpr double kRadius = 0.05, kDepth = 0.01;

// One contour segment: a chord (line) or an arc of the circle about the
// origin, counter-clockwise.
struct Segment {
  bool arc;
  double x0, y0, x1, y1;
};

std::vector<Segment> contour() {
  std::vector<Segment> out;
  for (int i = 0; i < kSegments; ++i) {
    // Segment i spans angles 2πi/200 to 2π(i+1)/200, 1.8° each; odd i are arcs, so segment 0 is a
    // chord from (0.05, 0) to (0.05·cos 1.8°, 0.05·sin 1.8°).
    const double a = 2 * std::numbers::pi * i / kSegments, b = 2 * std::numbers::pi * (i + 1) / kSegments;
    out.push_back({i % 2 == 1, kRadius * std::cos(a), kRadius * std::sin(a), kRadius * std::cos(b),
                   kRadius * std::sin(b)});
  }
  // cos and sin of 2π need not round back to exactly (0.05, 0), so the last end is copied from the
  // first start to close the wire without a gap.
  out.back().x1 = out.front().x0;  // closed exactly
  out.back().y1 = out.front().y0;
  return out;
}

// A model edge as read back: ends (z included), and the circle's centre and
// radius for an arc.
struct Reading {
  bool arc;
  // start and end as the edge gives them; match() accepts either direction.
  double start[3], end[3], centre[3], radius;
};

bool same(const double* p, double x, double y, double z) {
  // An absolute tolerance of 1e-7 on each coordinate.
  return std::abs(p[0] - x) < 1e-7 && std::abs(p[1] - y) < 1e-7 && std::abs(p[2] - z) < 1e-7;
}

// Removes the first segment the edge matches; true when one did.
bool match(std::vector<Segment>& left, const Reading& r) {
  // Every segment end has z = 0, so only edges of the bottom face can match; the top-face copies
  // at z = kDepth and the vertical side edges are read but match nothing. Erasing each matched
  // segment lets one edge consume one segment only, so left ends empty only when each contour
  // segment was found.
  for (size_t i = 0; i < left.size(); ++i) {
    const Segment& s = left[i];
    if (s.arc != r.arc) continue;
    // An arc must also lie on the circle about the origin with radius kRadius.
    if (r.arc && (!same(r.centre, 0, 0, 0) || std::abs(r.radius - kRadius) >= 1e-7)) continue;
    const bool ends = (same(r.start, s.x0, s.y0, 0) && same(r.end, s.x1, s.y1, 0)) ||
                      (same(r.start, s.x1, s.y1, 0) && same(r.end, s.x0, s.y0, 0));
    if (!ends) continue;
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

std::vector<double> doubles(const pc::Variant& v) {
  // Anything but an array of doubles gives an empty vector.
  return v.vt == (pc::VT_ARRAY | pc::VT_R8) ? pc::doubleArrayValues(v.parray) : std::vector<double>{};
}

// ---- through the simulation ----

ComPtr<sim::ISldWorks> g_app;

bool throughSimulation() {
  pc::BSTR templatePath = nullptr;
  g_app->GetUserPreferenceText(sim::kPrefDefaultPartTemplate, &templatePath);
  ComPtr<pc::IDispatch> made;
  // A new part from the default part template; the template string is freed once the document
  // exists.
  g_app->NewDocument(templatePath, 0, 0, 0, made.put());
  pc::freeString(templatePath);
  auto doc = made.as<sim::IModelDoc2>();
  if (!doc) return false;
  ComPtr<sim::IModelDocExtension> ext;
  ComPtr<sim::ISketchManager> sketch;
  ComPtr<sim::IFeatureManager> features;
  doc->GetExtension(ext.put());
  doc->GetSketchManager(sketch.put());
  doc->GetFeatureManager(features.put());

  ComPtr<pc::IDispatch> plane;
  pc::BSTR front = pc::allocString(L"Front Plane");
  doc.as<sim::IPartDoc>()->FeatureByName(front, plane.put());
  pc::freeString(front);
  VARIANT_BOOL done = 0;
  // Selecting the plane named "Front Plane" before the first InsertSketch opens the sketch on it;
  // the second InsertSketch closes it.
  plane.as<sim::IFeature>()->Select2(0, 0, &done);
  doc->InsertSketch(-1);
  const auto segments = contour();
  for (const auto& s : segments) {
    ComPtr<pc::IDispatch> segment;
    if (s.arc) {
      sketch->CreateArc(0, 0, 0, s.x0, s.y0, 0, s.x1, s.y1, 0, 1, segment.put());
    } else {
      sketch->CreateLine(s.x0, s.y0, 0, s.x1, s.y1, 0, segment.put());
    }
  }
  doc->InsertSketch(-1);
  ComPtr<sim::IFeature> profile, boss;
  // The closed sketch is the last feature added, and selecting it makes it the extrusion's
  // profile.
  ext->GetLastFeatureAdded(profile.put());
  profile->Select2(0, 0, &done);
  // kDepth is the sixth argument.
  features->FeatureExtrusion(-1, 0, 0, 0, 0, kDepth, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, 0,
                             boss.put());
  if (!boss) return false;

  std::vector<Segment> left = segments;
  pc::Variant bodies;
  doc.as<sim::IPartDoc>()->GetBodies(bodies.put());
  pc::IDispatch* first = nullptr;
  // Only the first body is examined.
  pc::safeArrayGetElement(bodies.parray, 0, &first);
  auto body = ComPtr<pc::IDispatch>::adopt(first).as<sim::IBody2>();
  pc::Variant edges;
  body->GetEdges(edges.put());
  int32_t high = -1;
  // The upper bound of dimension 1; the loop runs from 0 to it inclusive.
  pc::safeArrayGetUBound(edges.parray, 1, &high);
  for (int32_t i = 0; i <= high; ++i) {
    pc::IDispatch* element = nullptr;
    pc::safeArrayGetElement(edges.parray, i, &element);
    auto edge = ComPtr<pc::IDispatch>::adopt(element).as<sim::IEdge>();
    ComPtr<sim::ICurve> curve;
    edge->GetCurve(curve.put());
    int32_t kind = 0;
    curve->Identity(&kind);
    if (kind != sim::kCurveLine && kind != sim::kCurveCircle) continue;
    pc::Variant params;
    edge->GetCurveParams2(params.put());
    const auto p = doubles(params);
    // The first six doubles of the curve parameters are read as the start and end points.
    Reading r{kind == sim::kCurveCircle, {p[0], p[1], p[2]}, {p[3], p[4], p[5]}, {0, 0, 0}, 0};
    if (r.arc) {
      pc::Variant circle;
      curve->GetCircleParams(circle.put());
      const auto c = doubles(circle);
      std::memcpy(r.centre, c.data(), 3 * sizeof(double));
      // The first three doubles are the centre, and index 6 is read as the radius.
      r.radius = c[6];
    }
    match(left, r);
  }
  pc::BSTR title = nullptr;
  doc->GetTitle(&title);
  // Closed by title, so repetitions do not pile up open documents.
  g_app->CloseDoc(title);
  pc::freeString(title);
  return left.empty();
}

// ---- the kernel directly ----

bool direct() {
  const auto segments = contour();
  BRepBuilderAPI_MakeWire wire;
  for (const auto& s : segments) {
    const gp_Pnt a(s.x0, s.y0, 0), b(s.x1, s.y1, 0);
    if (s.arc) {
      // The circle's x axis points at the start point, and the arc from a to b is taken in the
      // sense flagged true, along the contour's counter-clockwise direction.
      const gp_Circ circle(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(gp_Vec(gp_Pnt(0, 0, 0), a))), kRadius);
      wire.Add(BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(circle, a, b, true).Value()).Edge());
    } else {
      wire.Add(BRepBuilderAPI_MakeEdge(GC_MakeSegment(a, b).Value()).Edge());
    }
  }
  // On its known plane, as a sketch is.
  const TopoDS_Face face = BRepBuilderAPI_MakeFace(gp_Pln(gp::XOY()), wire.Wire(), true).Face();
  const TopoDS_Shape solid = BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, kDepth)).Shape();
  std::vector<Segment> left = segments;
  TopTools_IndexedMapOfShape edges;
  // An indexed map holds each shared edge once, numbered from 1.
  TopExp::MapShapes(solid, TopAbs_EDGE, edges);
  for (int i = 1; i <= edges.Extent(); ++i) {
    double f = 0, l = 0;
    Handle(Geom_Curve) curve = BRep_Tool::Curve(TopoDS::Edge(edges(i)), f, l);
    // Trimmed curves are unwrapped to their line or circle, and the edge's parameters f and l are
    // evaluated on that curve.
    while (curve->IsKind(STANDARD_TYPE(Geom_TrimmedCurve)))
      curve = Handle(Geom_TrimmedCurve)::DownCast(curve)->BasisCurve();
    const bool line = curve->IsKind(STANDARD_TYPE(Geom_Line)), arc = curve->IsKind(STANDARD_TYPE(Geom_Circle));
    if (!line && !arc) continue;
    const gp_Pnt a = curve->Value(f), b = curve->Value(l);
    Reading r{arc, {a.X(), a.Y(), a.Z()}, {b.X(), b.Y(), b.Z()}, {0, 0, 0}, 0};
    if (arc) {
      auto circle = Handle(Geom_Circle)::DownCast(curve);
      const gp_Pnt c = circle->Location();
      r.centre[0] = c.X();
      r.centre[1] = c.Y();
      r.centre[2] = c.Z();
      r.radius = circle->Radius();
    }
    match(left, r);
  }
  return left.empty();
}

void ExtrudeAndMatchSimulated(benchmark::State& state) {
  for (auto _ : state)
    if (!throughSimulation()) state.SkipWithError("not every segment matched");
}
void ExtrudeAndMatchKernel(benchmark::State& state) {
  for (auto _ : state)
    if (!direct()) state.SkipWithError("not every segment matched");
}
// Both report milliseconds, the unit used for the ratio printed at the end.
BENCHMARK(ExtrudeAndMatchSimulated)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtrudeAndMatchKernel)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  kvx::bench::InitializeSideBySide(argc, argv);

  pc::ScopedInitialize com;
  // Registers the simulated application under its program id with version 20 and starts it; it is
  // then reached through the active-object lookup as a client would reach it.
  sim::install({L"SldWorks.Application", 20, L"", 0});
  sim::start();
  pc::CLSID clsid;
  ComPtr<pc::IUnknown> object;
  pc::clsidFromProgId(L"SldWorks.Application.20", &clsid);
  pc::getActiveObject(clsid, object.put());
  g_app = object.as<sim::ISldWorks>();
  // Both paths are run once before any timing; if either fails to match every segment the program
  // exits with 1.
  if (!g_app || !throughSimulation() || !direct()) {
    std::fprintf(stderr, "extrude-and-match does not match every segment\n");
    return 1;
  }
  kvx::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.seconds("ExtrudeAndMatchSimulated"), kernel = reporter.seconds("ExtrudeAndMatchKernel");
  // The ratio line is printed only when both medians are positive.
  if (ours > 0 && kernel > 0)
    std::printf("extrude-and-match, %d segments: simulated %.2f ms, kernel %.2f ms, ratio %.2f (target <= 1.20)\n",
                kSegments, ours * 1e3, kernel * 1e3, ours / kernel);
  // The reference held here is dropped before the simulation is uninstalled.
  g_app = nullptr;
  sim::uninstall();
  return 0;
}
