/*
 * Measures a shape with OpenCASCADE: its solid count, the analyzer's validity verdict, volume,
 * tight box and largest sub-shape tolerance. ReadStepSolid loads a STEP file in the chosen unit
 * and hands its single resulting shape to MeasureShape.
 */
#include "tests/support/step_solid.h"

#include <algorithm>

#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>

namespace kvxtest {

StepSolid MeasureShape(const TopoDS_Shape& shape) {
  StepSolid solid;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) ++solid.solids;
  solid.valid = BRepCheck_Analyzer(shape).IsValid();
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  // For volume properties, Mass() is the volume.
  solid.volume = props.Mass();
  TightBox(shape, solid.box);
  for (TopAbs_ShapeEnum kind : {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_FACE})
    if (TopExp_Explorer(shape, kind).More())
      solid.tolerance = std::max(solid.tolerance, BRep_Tool::MaxTolerance(shape, kind));
  return solid;
}

bool ReadStepSolid(const std::string& hostPath, StepSolid& solid, const char* unit) {
  STEPControl_Reader reader;
  // The unit is a global setting, set before the read so the transferred lengths use it; it
  // persists for later reads.
  Interface_Static::SetCVal("xstep.cascade.unit", unit);
  if (reader.ReadFile(hostPath.c_str()) != IFSelect_RetDone || reader.TransferRoots() == 0) return false;
  const TopoDS_Shape shape = reader.OneShape();
  if (shape.IsNull()) return false;
  solid = MeasureShape(shape);
  return true;
}

}  // namespace kvxtest
