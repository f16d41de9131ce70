// A STEP file read back with the geometry kernel, as an independent CAD
// program would read it: how many solids, whether the kernel's own check
// finds them valid, their volume, their largest tolerance and their tight
// bounding box.
#pragma once
#include <string>

#include "platform/outside/shapeforge/shape_measure.h"

namespace kvxtest {

struct StepSolid {
  int solids = 0;
  bool valid = false;  // the kernel's validity check of the whole shape
  double volume = 0;
  double box[6] = {0, 0, 0, 0, 0, 0};  // xmin, ymin, zmin, xmax, ymax, zmax
  double tolerance = 0;  // the largest of its vertices', edges' and faces' tolerances
  double Size(int axis) const { return box[axis + 3] - box[axis]; }
};

// Reads the file in the length unit given ("MM" or "M"). False when the
// kernel cannot read it or it holds no shape.
bool ReadStepSolid(const std::string& hostPath, StepSolid& solid, const char* unit = "MM");

// Volume, solids, validity, tolerance and tight box of a shape.
StepSolid MeasureShape(const TopoDS_Shape& shape);

// The box of the shape's faces as they are trimmed (shapemeasure).
using shapemeasure::TightBox;

}  // namespace kvxtest
