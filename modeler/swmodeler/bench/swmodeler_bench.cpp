// Two fixtures built end to end through the model builder on the simulated
// SolidWorks, each against the kernel operations that build the same
// pieces, called directly:
// - the compression spring (5 active turns): the coil's helix sections
//   (edges on their cylinders, with their 3D curves) and its transition
//   B-splines joined into one path, the wire's section swept along it into
//   a solid, and the flat ends cut off through all;
// - the spur gear of 20 teeth: the blank (tip circle less the bore)
//   extruded, one tooth space swept along the face width and cut, and the
//   cut repeated at the other 19 teeth.
// Both sides work in metres, as the model builder hands its lengths on, so
// that the kernel's tolerances are the same. Each ratio line is the model
// builder's and the simulation's cost on top of the kernel (target 1.3 or
// less).
//
// Repetitions are interleaved at random, so that a busy machine slows both
// sides alike, and the summary uses each side's median.
//   build/bin/swmodeler_bench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include "tests/support/bench_ratio.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Lin2d.hxx>
#include <gp_Trsf.hxx>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modeler/featstore/KVXGearData.h"
#include "modeler/featstore/KVXSpringData.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "modeler/swmodeler/KVXSWVariants.h"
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

constexpr double kMetre = 0.001;  // the records' millimetres (the gear's face width) in metres

std::unique_ptr<KVXXMLOperation> g_spring, g_gear;
ComPtr<sim::ISldWorks> g_app;

// The fixtures' folder, from the build.
std::string Fixture(const char* name) {
  return platform::base::fromHostPathA(std::string(KVX_SWMODELER_FIXTURES) + "/" + name);
}

// ---- through the model builder ----

// Builds the document's part and closes it again; true when the named
// feature was made. `volume`, when given, takes the part's volume (m3).
bool throughModeller(KVXXMLOperation& document, const wchar_t* lastFeature, double* volume = nullptr) {
  KVXModeler* modeler = GetModeler();
  bool exportColor = document.m_bColor;
  bool built = modeler->InitializeData(document.m_records, document.m_featureTable, document.m_groupColors,
                                       exportColor, document.m_faces, document.m_faceColors,
                                       document.m_pSpecialModel) &&
               modeler->DoCreate();
  delete modeler;
  // The part is left open as the active document: close it again.
  ComPtr<sim::IModelDoc2> part;
  g_app->get_IActiveDoc2(part.put());
  if (!part) return false;
  ComPtr<sim::IPartDoc> partDoc = part.as<sim::IPartDoc>();
  ComPtr<pc::IDispatch> feature;
  if (partDoc) partDoc->FeatureByName(pc::Bstr(lastFeature).get(), feature.put());
  if (volume) {
    ComPtr<sim::IModelDocExtension> extension;
    part->GetExtension(extension.put());
    pc::Variant values;
    int32_t status = 0;
    if (extension) extension->GetMassProperties(0, &status, values.put());
    double properties[6] = {};
    if (status == 0 && VariantDoubleCount(values) >= 6) VariantToDoubles(properties, 6, values);
    *volume = properties[3];
  }
  pc::Bstr title;
  part->GetTitle(title.put());
  g_app->CloseDoc(title.get());
  return built && feature;
}

// ---- the kernel directly ----

// The special models' geometry is held in metres already.
gp_Pnt point(const KVXPoint& p) { return gp_Pnt(p.m_x, p.m_y, p.m_z); }
gp_Dir direction(const KVXVector& v) { return gp_Dir(v.m_x, v.m_y, v.m_z); }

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

// A contour's lines and arcs (whole circles too) as closed wires, in
// drawing order: a contour may hold several loops one after the other.
std::optional<std::vector<TopoDS_Wire>> loopsOf(const KVXContour& contour) {
  std::vector<TopoDS_Wire> loops;
  std::optional<BRepBuilderAPI_MakeWire> wire;
  for (const KVXContourKey& key : contour.m_keys) {
    const size_t i = static_cast<size_t>(key.m_nIndex);
    TopoDS_Edge edge;
    if (key.m_nKind == KVXContour::kLine) {
      edge = BRepBuilderAPI_MakeEdge(point(contour.m_lines[i].m_ptStart), point(contour.m_lines[i].m_ptEnd)).Edge();
    } else if (key.m_nKind == KVXContour::kArc) {
      const KVXArc& arc = contour.m_arcs[i];
      const gp_Circ circle(gp_Ax2(point(arc.m_ptCenter), direction(arc.m_vecNormal)), arc.m_dRadius);
      edge = arc.m_bFullCircle
                 ? BRepBuilderAPI_MakeEdge(circle).Edge()
                 : BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(circle, point(arc.m_ptStart), point(arc.m_ptEnd), true)
                                               .Value())
                       .Edge();
    } else {
      return std::nullopt;
    }
    if (!wire) wire.emplace();
    wire->Add(edge);
    if (!wire->IsDone()) return std::nullopt;
    if (wire->Wire().Closed()) {
      loops.push_back(wire->Wire());
      wire.reset();
    }
  }
  if (wire || loops.empty()) return std::nullopt;
  return loops;
}

double volumeOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.Mass();
}

// The loop's solid along the path, the profile kept at a fixed angle to
// `binormal` when one is given, else carried by the corrected Frenet frame.
std::optional<TopoDS_Shape> pipeSolid(const TopoDS_Wire& path, const TopoDS_Wire& loop,
                                      std::optional<gp_Dir> binormal) {
  BRepOffsetAPI_MakePipeShell pipe(path);
  if (binormal)
    pipe.SetMode(*binormal);
  else
    pipe.SetMode(false);
  pipe.Add(loop, false, false);
  pipe.Build();
  if (!pipe.IsDone() || !pipe.MakeSolid()) return std::nullopt;
  return pipe.Shape();
}

// A helix section on its base circle: a straight line of the cylinder's
// (angle, height) plane, with its 3D curve. It starts at its start angle
// from its reference direction about its axis, turns counter-clockwise
// about the axis unless clockwise (flag 1) and rises along it unless
// reversed (flag 2).
TopoDS_Edge helixEdge(const KVXHelix& helix) {
  const gp_Dir axis = direction(helix.m_arc.m_vecNormal);
  gp_Dir xAxis = direction(helix.m_vecDirection);
  xAxis.Rotate(gp_Ax1(point(helix.m_arc.m_ptCenter), axis), helix.m_dStartAngle);
  Handle(Geom_CylindricalSurface) cylinder =
      new Geom_CylindricalSurface(gp_Ax3(point(helix.m_arc.m_ptCenter), axis, xAxis), helix.m_arc.m_dRadius);
  const double su = helix.m_bFlag1 ? -1.0 : 1.0, sv = helix.m_bFlag2 ? -1.0 : 1.0;
  const double turned = 2 * M_PI * helix.m_dHeight / helix.m_dPitch;
  const gp_Pnt2d from(0, 0), to(su * turned, sv * helix.m_dHeight);
  Handle(Geom2d_Line) line = new Geom2d_Line(from, gp_Dir2d(to.XY() - from.XY()));
  TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(line, cylinder, 0.0, from.Distance(to)).Edge();
  BRepLib::BuildCurves3d(edge, 1e-8, GeomAbs_C2, 14, 400);
  return edge;
}

double springDirect() {
  const auto* spring = dynamic_cast<const KVXSpringData*>(g_spring->m_pSpecialModel);
  // The path: helix sections and transitions joined where their ends meet.
  TopTools_ListOfShape pieces;
  for (const KVXHelix& helix : spring->m_pathHelices) pieces.Append(helixEdge(helix));
  for (const KVXContour& contour : spring->m_pathContours)
    for (const KVXBCurve& curve : contour.m_bcurves) pieces.Append(bsplineEdge(curve));
  BRepBuilderAPI_MakeWire path;
  path.Add(pieces);
  if (!path.IsDone()) return 0;
  // The wire's section swept along it; a path of B-splines as well as
  // helices has no one axis, and the corrected Frenet frame carries it.
  auto section = loopsOf(spring->m_profileContours.front());
  if (!section || section->size() != 1) return 0;
  auto coil = pipeSolid(path.Wire(), section->front(), std::nullopt);
  if (!coil) return 0;
  // The ends cut off through all, both ways from each rectangle's plane.
  constexpr double kThroughAll = 1.0;  // metres, far beyond the spring
  std::vector<TopoDS_Wire> rectangles;
  for (const KVXContour& contour : spring->m_cutContours) {
    auto loops = loopsOf(contour);
    if (!loops) return 0;
    rectangles.insert(rectangles.end(), loops->begin(), loops->end());
  }
  // Both rectangles are one sketch: one cut of their two prisms.
  TopoDS_Compound prisms;
  BRep_Builder builder;
  builder.MakeCompound(prisms);
  for (const TopoDS_Wire& rectangle : rectangles) {
    BRepBuilderAPI_MakeFace face(rectangle, true);
    if (!face.IsDone()) return 0;
    const gp_Vec normal(BRepAdaptor_Surface(face.Face()).Plane().Axis().Direction());
    gp_Trsf back;
    back.SetTranslation(normal * -kThroughAll);
    const TopoDS_Shape start = BRepBuilderAPI_Transform(face.Face(), back, true).Shape();
    builder.Add(prisms, BRepPrimAPI_MakePrism(start, normal * (2 * kThroughAll)).Shape());
  }
  BRepAlgoAPI_Cut cut(*coil, prisms);
  if (!cut.IsDone()) return 0;
  return volumeOf(cut.Shape());
}

double gearDirect() {
  const auto* gear = dynamic_cast<const KVXGearData*>(g_gear->m_pSpecialModel);
  // The blank: the tip circle less the bore, extruded by the face width.
  std::vector<TopoDS_Wire> circles;
  for (const KVXContour& contour : gear->m_blankContours) {
    auto loops = loopsOf(contour);
    if (!loops) return 0;
    circles.insert(circles.end(), loops->begin(), loops->end());
  }
  if (circles.size() != 2) return 0;
  const auto radius = [](const TopoDS_Wire& w) {
    GProp_GProps props;
    BRepGProp::LinearProperties(w, props);
    return props.Mass();
  };
  if (radius(circles[0]) < radius(circles[1])) std::swap(circles[0], circles[1]);
  BRepBuilderAPI_MakeFace ring(circles[0], true);
  ring.Add(TopoDS::Wire(circles[1].Reversed()));
  const gp_Dir axis = direction(gear->m_gearAxis.m_vecAxisDir);
  const TopoDS_Shape blank = BRepPrimAPI_MakePrism(ring.Face(), gp_Vec(axis) * (gear->m_dFaceWidth * kMetre)).Shape();
  // One tooth space swept along the face width and cut.
  auto space = loopsOf(gear->m_toothContours.front());
  const KVXLine& along = gear->m_pathContours.front().m_lines.front();
  if (!space || space->size() != 1) return 0;
  const TopoDS_Wire path =
      BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(point(along.m_ptStart), point(along.m_ptEnd)).Edge()).Wire();
  const gp_Dir line(gp_Vec(point(along.m_ptStart), point(along.m_ptEnd)));
  auto tool = pipeSolid(path, space->front(), line.IsParallel(gp::DX(), 1e-9) ? gp::DY() : line.Crossed(gp::DX()));
  if (!tool) return 0;
  BRepAlgoAPI_Cut first(blank, *tool);
  if (!first.IsDone()) return 0;
  // The space at the other teeth.
  TopoDS_Compound others;
  BRep_Builder builder;
  builder.MakeCompound(others);
  const gp_Ax1 turnAbout(point(gear->m_gearAxis.m_ptAxis), axis);
  for (int i = 1; i < gear->m_nTeeth; ++i) {
    gp_Trsf turn;
    turn.SetRotation(turnAbout, 2 * M_PI * i / gear->m_nTeeth);
    builder.Add(others, BRepBuilderAPI_Transform(*tool, turn, true).Shape());
  }
  BRepAlgoAPI_Cut rest(first.Shape(), others);
  if (!rest.IsDone()) return 0;
  return volumeOf(rest.Shape());
}

void SpringSimulated(benchmark::State& state) {
  for (auto _ : state)
    if (!throughModeller(*g_spring, L"Sweep1")) state.SkipWithError("the spring was not built");
}
void SpringKernel(benchmark::State& state) {
  for (auto _ : state)
    if (springDirect() <= 0) state.SkipWithError("the kernel made no spring");
}
void GearSimulated(benchmark::State& state) {
  for (auto _ : state)
    if (!throughModeller(*g_gear, L"Pattern1")) state.SkipWithError("the gear was not built");
}
void GearKernel(benchmark::State& state) {
  for (auto _ : state)
    if (gearDirect() <= 0) state.SkipWithError("the kernel made no gear");
}
BENCHMARK(SpringSimulated)->Unit(benchmark::kMillisecond);
BENCHMARK(SpringKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(GearSimulated)->Unit(benchmark::kMillisecond);
BENCHMARK(GearKernel)->Unit(benchmark::kMillisecond);

void printRatio(const kvx::bench::RatioReporter& reporter, const char* what, const char* ours, const char* kernel) {
  const double a = reporter.seconds(ours), b = reporter.seconds(kernel);
  if (a > 0 && b > 0)
    std::printf("%s: model builder %.2f ms, kernel %.2f ms, ratio %.2f (target <= 1.30)\n", what, a * 1e3, b * 1e3,
                a / b);
}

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
  g_spring = std::make_unique<KVXXMLOperation>();
  g_gear = std::make_unique<KVXXMLOperation>();
  // Both sides must make the same solid before their times are compared.
  const auto same = [](const char* what, KVXXMLOperation& document, const char* file, const wchar_t* last,
                       double (*direct)()) {
    double builder = 0;
    const double kernel = document.ReadXML(Fixture(file)) && throughModeller(document, last, &builder) ? direct() : 0;
    if (builder <= 0 || kernel <= 0 || std::abs(builder - kernel) > 1e-3 * builder) {
      std::fprintf(stderr, "%s: the model builder made %g mm3, the kernel %g mm3\n", what, builder * 1e9,
                   kernel * 1e9);
      return false;
    }
    return true;
  };
  const bool ready = same("compression spring", *g_spring, "compression_spring.xml", L"Sweep1", springDirect) &&
                     same("spur gear", *g_gear, "spur_gear_20.xml", L"Pattern1", gearDirect);
  int status = 1;
  if (ready) {
    kvx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "compression spring", "SpringSimulated", "SpringKernel");
    printRatio(reporter, "spur gear, 20 teeth", "GearSimulated", "GearKernel");
    status = 0;
  }
  g_spring.reset();
  g_gear.reset();
  g_app = nullptr;
  sim::uninstall();
  return status;
}
