// The spring fixture (a compression spring of 5 active turns) built end to
// end through the model builder on the simulated SolidWorks, against the
// kernel operations that build it, called directly: the coil's three helix
// sections (edges on their cylinders, with their 3D curves), its four
// transition B-splines, the wire's section, the path and the sweep of the
// section along it into a solid, and its volume. The ratio line is the
// model builder's and the simulation's cost on top of the kernel (target 1.3
// or less).
//
// The kernel side sweeps along the helix sections only (chained by
// construction), so its sweep is a little cheaper than the simulation's,
// which also follows the transitions: the ratio errs on the high side.
//
// Repetitions are interleaved at random, so that a busy machine slows both
// sides alike, and the summary uses each side's median.
//   build/bin/swmodeler_bench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include "tests/support/bench_ratio.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Lin2d.hxx>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modeler/featstore/KVXSpringData.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "modeler/swmodeler/KVXSolidworksModeler.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"

namespace pc = platform::com;
namespace sim = platform::cad::sldworks;
using pc::ComPtr;

namespace {

std::unique_ptr<KVXXMLOperation> g_document;
ComPtr<sim::ISldWorks> g_app;

// The fixtures' folder, from the build.
std::string Fixture(const char* name) {
  return platform::base::fromHostPathA(std::string(KVX_SWMODELER_FIXTURES) + "/" + name);
}

// ---- through the model builder ----

bool throughModeller() {
  KVXModeler* modeler = GetModeler();
  bool exportColor = g_document->m_bColor;
  bool built = modeler->InitializeData(g_document->m_records, g_document->m_featureTable, g_document->m_groupColors,
                                       exportColor, g_document->m_faces, g_document->m_faceColors,
                                       g_document->m_pSpecialModel) &&
               modeler->DoCreate();
  delete modeler;
  // The part is left open as the active document: close it again.
  ComPtr<sim::IModelDoc2> document;
  g_app->get_IActiveDoc2(document.put());
  if (!document) return false;
  ComPtr<sim::IPartDoc> part = document.as<sim::IPartDoc>();
  ComPtr<pc::IDispatch> sweep;
  if (part) part->FeatureByName(pc::Bstr(L"Sweep1").get(), sweep.put());
  pc::Bstr title;
  document->GetTitle(title.put());
  g_app->CloseDoc(title.get());
  return built && sweep;
}

// ---- the kernel directly ----

TopoDS_Edge helixEdge(const gp_Ax3& axes, double radius, double angle, double z, double height, double pitch) {
  Handle(Geom_CylindricalSurface) cylinder = new Geom_CylindricalSurface(axes, radius);
  const double turned = 2 * M_PI * height / pitch;
  const gp_Pnt2d from(angle, z), to(angle + turned, z + height);
  Handle(Geom2d_Line) line = new Geom2d_Line(from, gp_Dir2d(to.XY() - from.XY()));
  TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(line, cylinder, 0.0, from.Distance(to)).Edge();
  BRepLib::BuildCurves3d(edge, 1e-8, GeomAbs_C2, 14, 400);
  return edge;
}

TopoDS_Edge bsplineEdge(const KVXBCurve& curve) {
  const int n = static_cast<int>(curve.m_ctrlPoints4.size());
  TColgp_Array1OfPnt poles(1, n);
  TColStd_Array1OfReal weights(1, n);
  for (int i = 0; i < n; ++i) {
    const KVXPoint4& p = curve.m_ctrlPoints4[static_cast<size_t>(i)];
    poles(i + 1) = gp_Pnt(p.m_x, p.m_y, p.m_z);
    weights(i + 1) = p.m_w;
  }
  // Flat knots into distinct knots and multiplicities.
  std::vector<double> knots;
  std::vector<int> mults;
  for (double k : curve.m_knots) {
    if (!knots.empty() && std::abs(knots.back() - k) < 1e-12) ++mults.back();
    else knots.push_back(k), mults.push_back(1);
  }
  TColStd_Array1OfReal knotArray(1, static_cast<int>(knots.size()));
  TColStd_Array1OfInteger multArray(1, static_cast<int>(mults.size()));
  for (size_t i = 0; i < knots.size(); ++i) {
    knotArray(static_cast<int>(i) + 1) = knots[i];
    multArray(static_cast<int>(i) + 1) = mults[i];
  }
  Handle(Geom_BSplineCurve) spline = new Geom_BSplineCurve(poles, weights, knotArray, multArray, curve.m_nOrder - 1);
  return BRepBuilderAPI_MakeEdge(spline).Edge();
}

bool direct() {
  const auto* spring = dynamic_cast<const KVXSpringData*>(g_document->m_pSpecialModel);
  // The helix sections, one after the other on one cylinder.
  const KVXArc& base = spring->m_pathHelices.front().m_arc;
  const gp_Ax3 axes(gp_Pnt(base.m_ptCenter.m_x, base.m_ptCenter.m_y, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0));
  BRepBuilderAPI_MakeWire path;
  double angle = 0, z = 0;
  for (const KVXHelix& helix : spring->m_pathHelices) {
    path.Add(helixEdge(axes, base.m_dRadius, angle, z, helix.m_dHeight, helix.m_dPitch));
    angle += 2 * M_PI * helix.m_dHeight / helix.m_dPitch;
    z += helix.m_dHeight;
  }
  std::vector<TopoDS_Edge> transitions;
  for (const KVXContour& contour : spring->m_pathContours)
    for (const KVXBCurve& curve : contour.m_bcurves) transitions.push_back(bsplineEdge(curve));
  if (!path.IsDone() || transitions.size() != 4) return false;
  // The section at the path's start, across it.
  const TopoDS_Wire wire = path.Wire();
  const double radius = spring->m_profileContours.front().m_arcs.front().m_dRadius;
  const gp_Pnt start(base.m_ptCenter.m_x + base.m_dRadius, base.m_ptCenter.m_y, 0);
  const double pitch = spring->m_pathHelices.front().m_dPitch;
  const gp_Dir tangent(0, 2 * M_PI * base.m_dRadius, pitch);
  const TopoDS_Edge circle = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(start, tangent), radius)).Edge();
  const TopoDS_Face section = BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(circle).Wire(), true).Face();
  BRepOffsetAPI_MakePipeShell pipe(wire);
  pipe.SetMode(gp_Dir(0, 0, 1));
  pipe.Add(BRepBuilderAPI_MakeWire(circle).Wire(), false, false);
  pipe.Build();
  if (!pipe.IsDone() || !pipe.MakeSolid() || section.IsNull()) return false;
  GProp_GProps props;
  BRepGProp::VolumeProperties(pipe.Shape(), props);
  return std::abs(props.Mass()) > 0;
}

void SpringSimulated(benchmark::State& state) {
  for (auto _ : state)
    if (!throughModeller()) state.SkipWithError("the spring was not built");
}
void SpringKernel(benchmark::State& state) {
  for (auto _ : state)
    if (!direct()) state.SkipWithError("the kernel made no spring");
}
BENCHMARK(SpringSimulated)->Unit(benchmark::kMillisecond);
BENCHMARK(SpringKernel)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  kvx::bench::InitializeSideBySide(argc, argv);

  pc::ScopedInitialize com;
  sim::install({L"SldWorks.Application", 20, L"", 0});
  sim::start();
  pc::CLSID clsid;
  ComPtr<pc::IUnknown> object;
  pc::clsidFromProgId(L"SldWorks.Application.20", &clsid);
  pc::getActiveObject(clsid, object.put());
  g_app = object.as<sim::ISldWorks>();
  g_document = std::make_unique<KVXXMLOperation>();
  if (!g_document->ReadXML(Fixture("compression_spring.xml")) || !throughModeller() || !direct()) {
    std::fprintf(stderr, "the spring fixture does not build\n");
    return 1;
  }
  kvx::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.seconds("SpringSimulated"), kernel = reporter.seconds("SpringKernel");
  if (ours > 0 && kernel > 0)
    std::printf("compression spring: model builder %.2f ms, kernel %.2f ms, ratio %.2f (target <= 1.30)\n",
                ours * 1e3, kernel * 1e3, ours / kernel);
  g_document.reset();
  g_app = nullptr;
  sim::uninstall();
  return 0;
}
