// Internal to the simulated SolidWorks: not one of its public headers, for
// its own sources only.
//
// Feature operations of the simulated SolidWorks that live in their own
// files, one file per family (revolve; sweep and loft; fillet and chamfer;
// shell and wrap; mirror, patterns, move/copy and combine). Each takes the
// part, already locked by the caller, with the call's own arguments; it logs
// the call (PartModel::runFeature does) and answers the feature it added, or
// null when the call failed by script or made nothing.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <Message_ProgressRange.hxx>

#include "platform/cad/sldworks/sldworks_part.h"

class BRepBuilderAPI_Transform;

namespace platform::cad::sldworks {

// Kernel and selection helpers the operations share (sldworks_part.cpp,
// sldworks_selection.cpp).
const char* flag(VARIANT_BOOL value);            // "true" / "false" for the call log
std::string xyz(double x, double y, double z);  // "x, y, z" for the call log
std::vector<TopoDS_Shape> solidsOf(const TopoDS_Shape& shape);
TopoDS_Shape compoundOf(const std::vector<TopoDS_Shape>& shapes);
// A copy of a shape in millimetres. The kernel's offset, fillet and pipe
// builders hold some of their tolerances as fixed lengths (the offset's
// vertices and edges 1e-3, the fillet's approximation and the pipe's
// sections 1e-4) meant for a model in millimetres: on the part's metres they
// are a millimetre and a tenth of one, the size of a thin wall, a small
// fillet, a small tooth's shortest edge or thin wire, and leave the result
// with tolerances as large or make nothing. The offset also widens the tolerances of the shape
// it is given, in place: the body a rebuild replays. Those operations work
// on this copy, and their result is brought back to metres.
class InMillimetres {
 public:
  explicit InMillimetres(const TopoDS_Shape& metres);
  const TopoDS_Shape& shape() const { return copy_; }
  // A sub-shape of the shape in metres as the copy holds it.
  TopoDS_Shape operator()(const TopoDS_Shape& part) const;
  // A shape made in millimetres, in metres.
  static TopoDS_Shape toMetres(const TopoDS_Shape& millimetres);

 private:
  std::shared_ptr<BRepBuilderAPI_Transform> scale_;
  TopoDS_Shape copy_;
};
// The profile of a feature: the selected sketch with mark 0 (or any mark
// when none has 0), else null.
std::shared_ptr<FeatureData> profileSketch(PartModel& part);
// The point of a selected vertex or sketch point with that mark.
std::optional<gp_Pnt> selectedPoint(PartModel& part, int32_t mark);
// The selected face with that mark (-1: any).
std::optional<TopoDS_Shape> selectedFace(PartModel& part, int32_t mark);
// The progress of one long kernel call inside a feature operation: the call
// stops and makes nothing once the calling thread's work deadline
// (platform::base::WorkDeadline) has passed. Outside a feature operation,
// or without a deadline, the call runs to its end.
Message_ProgressRange kernelProgress();
// Runs a boolean of the kernel (a cut, a fuse) of the tool with the shapes,
// under kernelProgress. Where the tool's solids' axis-aligned boxes overlap
// one another (their volumes, summed, exceed the box of them all), pairs of
// faces are also sorted out by their oriented boxes: the twisted tooth
// spaces of a helical or bevel pattern overlap the part's and each other's
// axis-aligned boxes, and the kernel would try to intersect every such pair.
// Elsewhere the oriented boxes cost and save nothing, and are left out; the
// result is the same either way. Measured (CPU of the pattern's cut, on and
// off): helical gears of 20, 30 and 40 teeth twisting 20 modules (boxes
// 8 to 11 times their box) 13-19 s against 18-27 s; straight spaces (200
// spur, internal or spline teeth, boxes 0.03) 5-9 s either way; a spring's
// end cut (0.33) and a 20-tooth spur gear (0.26) spent 10% and 8% of their
// build's instructions on the oriented boxes.
void buildBoolean(BRepAlgoAPI_BooleanOperation& boolean, const std::vector<TopoDS_Shape>& shapes,
                  const TopoDS_Shape& tool);

}  // namespace platform::cad::sldworks

namespace platform::cad::sldworks::operations {

// ---- revolve (sldworks_revolve.cpp) ----
std::shared_ptr<FeatureData> FeatureRevolve(PartModel& part, double angle1, VARIANT_BOOL reverse, double angle2,
                                            int32_t revolveType, int32_t options, VARIANT_BOOL merge,
                                            VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect);
std::shared_ptr<FeatureData> FeatureRevolveCut(PartModel& part, double angle1, VARIANT_BOOL reverse, double angle2,
                                               int32_t revolveType, int32_t options, VARIANT_BOOL useFeatureScope,
                                               VARIANT_BOOL autoSelect);

// ---- sweep and loft (sldworks_sweep_loft.cpp) ----
std::shared_ptr<FeatureData> InsertProtrusionSwept(PartModel& part, VARIANT_BOOL propagate, VARIANT_BOOL alignment,
                                                   int32_t twistControl, VARIANT_BOOL keepTangency,
                                                   VARIANT_BOOL forceNonRational, int32_t startMatching,
                                                   int32_t endMatching, VARIANT_BOOL thin, double thickness1,
                                                   double thickness2, int32_t thinType, int32_t pathAlign,
                                                   VARIANT_BOOL merge, VARIANT_BOOL useFeatureScope,
                                                   VARIANT_BOOL autoSelect, double twistAngle,
                                                   VARIANT_BOOL mergeSmoothFaces);
std::shared_ptr<FeatureData> InsertCutSwept(PartModel& part, VARIANT_BOOL propagate, VARIANT_BOOL alignment,
                                            int32_t twistControl, VARIANT_BOOL keepTangency,
                                            VARIANT_BOOL forceNonRational, int32_t startMatching,
                                            int32_t endMatching, VARIANT_BOOL thin, double thickness1,
                                            double thickness2, int32_t thinType, int32_t pathAlign,
                                            VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect,
                                            double twistAngle, VARIANT_BOOL mergeSmoothFaces);
std::shared_ptr<FeatureData> InsertProtrusionBlend(PartModel& part, VARIANT_BOOL closed, VARIANT_BOOL keepTangency,
                                                   VARIANT_BOOL forceNonRational, double toleranceFactor,
                                                   int32_t startMatching, int32_t endMatching,
                                                   double startTangentLength, double endTangentLength,
                                                   VARIANT_BOOL startTangentDirection,
                                                   VARIANT_BOOL endTangentDirection, VARIANT_BOOL thin,
                                                   double thickness1, double thickness2, int32_t thinType,
                                                   VARIANT_BOOL merge, VARIANT_BOOL useFeatureScope,
                                                   VARIANT_BOOL autoSelect);
std::shared_ptr<FeatureData> InsertCutBlend(PartModel& part, VARIANT_BOOL closed, VARIANT_BOOL keepTangency,
                                            VARIANT_BOOL forceNonRational, double toleranceFactor,
                                            int32_t startMatching, int32_t endMatching, VARIANT_BOOL thin,
                                            double thickness1, double thickness2, int32_t thinType,
                                            VARIANT_BOOL useFeatureScope, VARIANT_BOOL autoSelect);

// ---- fillet and chamfer (sldworks_fillet_chamfer.cpp) ----
std::shared_ptr<FeatureData> FeatureFillet(PartModel& part, int32_t options, double radius, int32_t filletType,
                                           int32_t overflowType, const VARIANT& radii,
                                           const VARIANT& setbackDistances, const VARIANT& pointRadii);
std::shared_ptr<FeatureData> InsertFeatureChamfer(PartModel& part, int32_t options, int32_t chamferType,
                                                  double width, double angle, double otherDistance,
                                                  double vertexDistance1, double vertexDistance2,
                                                  double vertexDistance3);

// ---- shell and wrap (sldworks_shell_wrap.cpp) ----
// The document's shell: the selected faces (mark 1 or any) are removed.
std::shared_ptr<FeatureData> InsertFeatureShell(PartModel& part, double thickness, VARIANT_BOOL outward);
// Wraps the selected sketch (mark 4 or any) onto the selected face (mark 1
// or any), projected along the sketch normal (reversed when `reverse`): of
// one of the types below, `depth` deep (a scribe ignores it).
inline constexpr int32_t kWrapEmboss = 1;
inline constexpr int32_t kWrapDeboss = 2;
inline constexpr int32_t kWrapScribe = 3;
std::shared_ptr<FeatureData> InsertWrapFeature(PartModel& part, int32_t type, double depth, VARIANT_BOOL reverse);

// ---- mirror, patterns, move/copy and combine (sldworks_patterns.cpp) ----
std::shared_ptr<FeatureData> FeatureCircularPattern(PartModel& part, int32_t count, double spacing, VARIANT_BOOL flip,
                                                    BSTR directionName, VARIANT_BOOL geometryPattern);
std::shared_ptr<FeatureData> FeatureLinearPattern(PartModel& part, int32_t count1, double spacing1, int32_t count2,
                                                  double spacing2, VARIANT_BOOL flip1, VARIANT_BOOL flip2,
                                                  BSTR directionName1, BSTR directionName2,
                                                  VARIANT_BOOL geometryPattern);
std::shared_ptr<FeatureData> InsertMirrorFeature(PartModel& part, VARIANT_BOOL bodies, VARIANT_BOOL geometryPattern,
                                                 VARIANT_BOOL merge, VARIANT_BOOL knit);
std::shared_ptr<FeatureData> InsertMoveCopyBody(PartModel& part, double tx, double ty, double tz,
                                                double translationDistance, double px, double py, double pz,
                                                double angleX, double angleY, double angleZ, VARIANT_BOOL copy,
                                                int32_t copies);
// The tool bodies (mark 2) cut from the main body (mark 1) and used up; the
// feature keeps their shapes as a cut's tool, so that a pattern repeats it
// as a cut. Only kCombineSubtract of selected bodies is modelled: another
// type, or bodies given in the call's arguments, make no feature.
std::shared_ptr<FeatureData> InsertCombineFeature(PartModel& part, int32_t operationType, bool bodiesGiven);

// ---- composite curve (sldworks_composite.cpp) ----
// The selected curves joined end to end into one curve feature; null when
// nothing is selected or the curves do not join into one chain.
std::shared_ptr<FeatureData> InsertCompositeCurve(PartModel& part);

}  // namespace platform::cad::sldworks::operations
