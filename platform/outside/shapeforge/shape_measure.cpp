#include "platform/outside/shapeforge/shape_measure.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <Bnd_Box.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Dir.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace shapemeasure {

namespace {

// The box of the nodes of the shape's triangulation at that deflection:
// points on the trimmed faces.
std::array<double, 6> nodeBox(const TopoDS_Shape& shape, double deflection) {
  BRepMesh_IncrementalMesh(shape, deflection, false, 0.5);
  std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(f.Current()), location);
    if (mesh.IsNull()) continue;
    for (int i = 1; i <= mesh->NbNodes(); ++i) {
      const gp_Pnt p = mesh->Node(i).Transformed(location.Transformation());
      for (int axis = 0; axis < 3; ++axis) {
        box[axis] = std::min(box[axis], p.Coord(axis + 1));
        box[axis + 3] = std::max(box[axis + 3], p.Coord(axis + 1));
      }
    }
  }
  return box;
}

}  // namespace

void TightBox(const TopoDS_Shape& shape, double box[6]) {
  std::fill(box, box + 6, 0.0);
  Bnd_Box rough;
  BRepBndLib::Add(shape, rough);
  if (rough.IsVoid()) return;
  double lo[3], hi[3];
  rough.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
  const double span = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 1e-9});
  // The kernel's distance can miss: find none, or a point of a swept
  // B-spline face beyond its trim. A coarse triangulation (a hundredth of
  // the span) checks each side; one that strays from it by more than two
  // hundredths is taken from the nodes of a fine one (a ten-thousandth).
  const std::array<double, 6> coarse = nodeBox(shape, span * 1e-2);
  std::optional<std::array<double, 6>> fine;
  // Each side of the box is the shape's distance to a wide plane set well
  // beyond the rough box on that side: measured on the faces as they are
  // trimmed, not on their surfaces' parameter ranges.
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const double level = side == 0 ? lo[axis] - span : hi[axis] + span;
      double at[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
      at[axis] = level;
      const gp_Pln plane(gp_Pnt(at[0], at[1], at[2]), gp_Dir(axis == 0, axis == 1, axis == 2));
      const TopoDS_Face wall = BRepBuilderAPI_MakeFace(plane, -10 * span, 10 * span, -10 * span, 10 * span);
      BRepExtrema_DistShapeShape distance(shape, wall);
      const int index = axis + 3 * side;
      if (distance.IsDone()) {
        const double measured = side == 0 ? level + distance.Value() : level - distance.Value();
        if (std::abs(measured - coarse[index]) <= 2e-2 * span) {
          box[index] = measured;
          continue;
        }
      }
      if (!fine) fine = nodeBox(shape, span * 1e-4);
      box[index] = (*fine)[index];
    }
  }
}

}  // namespace shapemeasure
