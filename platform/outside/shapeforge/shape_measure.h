// Sizes of a solid as the geometry kernel measures them on its faces as
// they are trimmed: shared by the model demo and the tests that read parts
// back.
#pragma once

class TopoDS_Shape;

namespace shapemeasure {

// The box of the shape's faces as they are trimmed, not of their surfaces'
// whole parameter ranges (each side the shape's distance to a plane beyond
// it, so that a trimmed swept face counts only as far as it reaches): xmin,
// ymin, zmin, xmax, ymax, zmax.
void TightBox(const TopoDS_Shape& shape, double box[6]);

}  // namespace shapemeasure
