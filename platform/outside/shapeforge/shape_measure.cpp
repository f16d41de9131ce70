#include "platform/outside/shapeforge/shape_measure.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <Bnd_Box.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Dir.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>

namespace shapemeasure {

void TightBox(const TopoDS_Shape& shape, double box[6]) {
  std::fill(box, box + 6, 0.0);
  Bnd_Box rough;
  BRepBndLib::Add(shape, rough);
  if (rough.IsVoid()) return;
  double lo[3], hi[3];
  rough.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
  const double span = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 1e-9});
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
      const double gap = distance.IsDone() ? distance.Value() : span;
      box[axis + 3 * side] = side == 0 ? level + gap : level - gap;
    }
  }
}

}  // namespace shapemeasure
