#include "tests/support/step_solid.h"

#include <Bnd_Box.hxx>
#include <BRep_Tool.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <algorithm>

namespace kvxtest {

void TightBox(const TopoDS_Shape& shape, double box[6]) {
  std::fill(box, box + 6, 0.0);
  Bnd_Box rough;
  BRepBndLib::Add(shape, rough);
  if (rough.IsVoid()) return;
  double x0, y0, z0, x1, y1, z1;
  rough.Get(x0, y0, z0, x1, y1, z1);
  const double extent = std::max({x1 - x0, y1 - y0, z1 - z0});
  // A chord may fall short of a curved face by the deflection: 1e-4 of the
  // part's extent, finer than any size is read to.
  BRepTools::Clean(shape);
  BRepMesh_IncrementalMesh mesh(shape, 1e-4 * extent, false, 0.1);
  // The triangulation's nodes themselves: neither parameter ranges nor
  // tolerances widen the box.
  Bnd_Box tight;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face& face = TopoDS::Face(e.Current());
    TopLoc_Location location;
    const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(face, location);
    if (triangulation.IsNull()) {
      BRepBndLib::AddOptimal(face, tight, false, false);
      continue;
    }
    const gp_Trsf place = location.Transformation();
    for (int i = 1; i <= triangulation->NbNodes(); ++i) tight.Add(triangulation->Node(i).Transformed(place));
  }
  if (tight.IsVoid()) return;
  tight.SetGap(0.0);
  tight.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
}

StepSolid MeasureShape(const TopoDS_Shape& shape) {
  StepSolid solid;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) ++solid.solids;
  solid.valid = BRepCheck_Analyzer(shape).IsValid();
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  solid.volume = props.Mass();
  TightBox(shape, solid.box);
  return solid;
}

bool ReadStepSolid(const std::string& hostPath, StepSolid& solid, const char* unit) {
  STEPControl_Reader reader;
  Interface_Static::SetCVal("xstep.cascade.unit", unit);
  if (reader.ReadFile(hostPath.c_str()) != IFSelect_RetDone || reader.TransferRoots() == 0) return false;
  const TopoDS_Shape shape = reader.OneShape();
  if (shape.IsNull()) return false;
  solid = MeasureShape(shape);
  return true;
}

}  // namespace kvxtest
