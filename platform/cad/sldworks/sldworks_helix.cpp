// The helix of a part: a curve feature wound about the circle of a selected
// 2D sketch, at a constant or a changing pitch.
#include "platform/cad/sldworks/sldworks_part_members.h"

#include <cmath>
#include <utility>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_BezierCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Geom_Circle.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gp_Circ.hxx>

namespace platform::cad::sldworks {

namespace pc = platform::com;
using json = nlohmann::json;

// ---- helices ----

namespace {

// The circle of the selected 2D sketch that a helix winds about, with the
// sketch's frame.
std::optional<std::pair<gp_Circ, Frame>> selectedHelixBase(const PartModel& part) {
  for (auto it = part.selection.rbegin(); it != part.selection.rend(); ++it) {
    auto feature = PartModel::featureOf(it->object.get());
    if (!feature || !feature->sketch || feature->sketch->is3D) continue;
    for (const auto& edge : feature->sketch->edges()) {
      double first = 0, last = 0;
      Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
      while (!curve.IsNull() && curve->IsKind(STANDARD_TYPE(Geom_TrimmedCurve)))
        curve = Handle(Geom_TrimmedCurve)::DownCast(curve)->BasisCurve();
      Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(curve);
      if (!circle.IsNull()) return std::make_pair(circle->Circ(), feature->sketch->frame);
    }
  }
  return std::nullopt;
}

// The helix as edges on the cylinder of the base circle: a straight line of
// the cylinder's (angle, height) plane where the pitch is constant, a
// parabola where it changes. It starts at the start angle, measured from the
// sketch's x axis about its normal; it turns counter-clockwise about the
// normal unless clockwise, and rises along the normal unless reversed.
std::vector<TopoDS_Edge> helixEdges(const gp_Circ& base, const Frame& frame, bool reversed, bool clockwise,
                                    double startAngle, const std::vector<HelixSection>& sections) {
  const gp_Dir normal = frame.normal();
  gp_Dir xAxis = frame.axes.XDirection();
  xAxis.Rotate(gp_Ax1(base.Location(), normal), startAngle);
  Handle(Geom_CylindricalSurface) cylinder =
      new Geom_CylindricalSurface(gp_Ax3(base.Location(), normal, xAxis), base.Radius());
  const double su = clockwise ? -1.0 : 1.0, sv = reversed ? -1.0 : 1.0;
  std::vector<TopoDS_Edge> edges;
  double angle = 0;
  for (const auto& section : sections) {
    const double rise = section.z1 - section.z0;
    const double turned = 2 * M_PI * 2 * rise / (section.p0 + section.p1);
    const gp_Pnt2d from(su * angle, sv * section.z0), to(su * (angle + turned), sv * section.z1);
    TopoDS_Edge edge;
    if (section.p0 == section.p1) {
      Handle(Geom2d_Line) line = new Geom2d_Line(from, gp_Dir2d(to.XY() - from.XY()));
      edge = BRepBuilderAPI_MakeEdge(line, cylinder, 0.0, from.Distance(to)).Edge();
    } else {
      TColgp_Array1OfPnt2d poles(1, 3);
      poles(1) = from;
      poles(2) = gp_Pnt2d(su * (angle + turned / 2), sv * (section.z0 + section.p0 / (2 * M_PI) * turned / 2));
      poles(3) = to;
      Handle(Geom2d_BezierCurve) parabola = new Geom2d_BezierCurve(poles);
      edge = BRepBuilderAPI_MakeEdge(parabola, cylinder, 0.0, 1.0).Edge();
    }
    // The 3D curve is an approximation of the curve on the cylinder: close
    // enough that points on it coincide with the exact helix.
    BRepLib::BuildCurves3d(edge, 1e-8, GeomAbs_C2, 14, 400);
    edges.push_back(edge);
    angle += turned;
  }
  return edges;
}

bool validSections(const std::vector<HelixSection>& sections) {
  if (sections.empty()) return false;
  for (const auto& s : sections)
    if (!(s.z1 > s.z0) || !(s.p0 > 0) || !(s.p1 > 0) ||
        !std::isfinite(s.z0 + s.z1 + s.p0 + s.p1))  // no helix of an infinite height or pitch
      return false;
  return true;
}

}  // namespace

std::shared_ptr<FeatureData> makeHelix(PartModel& part, const std::string& member, const json& arguments, bool reversed,
                                       bool clockwise, double startAngle, const std::vector<HelixSection>& sections) {
  return part.runFeature(member, arguments, "Helix", "Helix", [&]() -> std::optional<FeatureResult> {
    auto base = selectedHelixBase(part);
    if (!base || !validSections(sections)) return std::nullopt;
    FeatureResult result;
    result.combine = FeatureResult::Keep;
    result.kind = FeatureData::Curve;
    result.curves = helixEdges(base->first, base->second, reversed, clockwise, startAngle, sections);
    return result;
  });
}

}  // namespace platform::cad::sldworks
