// The bevel gear special model (record types 24 and 25) and the three step
// builders that every conical special model shares: a profile revolved about
// the model's axis, a loft through profile sketches (with optional guide
// curves), and the circular pattern of named sub-features about the axis.
//
// A special model builds nothing by itself: each ordinary sub-feature of the
// model hands its record to DoSpecialModel, which builds that step from the
// special record's geometry and the sub-record's name, colour and target
// bodies.
#pragma once
#include <vector>

#include "modeler/featbuild/KVXBaseSpclFeatures.h"
#include "modeler/featstore/KVXContour.h"
#include "modeler/featstore/KVXPoint.h"
#include "modeler/swmodeler/SldWorksApi.h"

// What a step builder did. Before its creation call it may stop with its
// result code (`created` unset); after the call `called` is set and
// `created` tells whether SolidWorks handed back a feature, which was then
// given the sub-record's name and colour.
struct KVXSWStepOutcome {
  bool called = false;
  bool created = false;
  int code = 0;  // the result when the step stopped before its creation call
};

namespace KVXSWConicalSteps {

// The profile revolved a full turn about the axis: the reference axis along
// a profile line on the axis, else through the axis point; the profile
// sketched in a plane through the axis' end points; sketch (mark 2) and axis
// (mark 4) selected. A revolved boss (merging) or, with `cut`, a revolved
// cut. Stops with 0 without a document, axis, sketch or feature manager.
KVXSWStepOutcome Revolve(const KVXBaseData& subRecord, KVXBaseFeatureManager* manager,
                         const std::vector<KVXContour>& profile, const KVXVector& axisDirection,
                         const KVXPoint& axisPoint, bool cut);

// A loft through one sketch per profile contour (mark 1), guided by one
// sketch per guide contour (mark 4098) when there are guides; matching type
// 6 without guides, 0 with. A lofted boss (merging) or, with `cut`, a
// lofted cut. Stops with 0 without a document or feature manager.
KVXSWStepOutcome Loft(const KVXBaseData& subRecord, KVXBaseFeatureManager* manager,
                      const std::vector<KVXContour>& profiles, const std::vector<KVXContour>& guides,
                      bool cut);

// The features named by the sub-record (a circular-pattern record; mark 4)
// patterned `count` times, evenly spaced over a full turn, about the axis
// (mark 1). Stops with -1 when SolidWorks refuses the pattern toggle, with 0
// without a document, extension, feature manager or axis, and with 0 before
// any call for a count below 1.
KVXSWStepOutcome Pattern(const KVXBaseData& subRecord, KVXBaseFeatureManager* manager, int count,
                         const KVXVector& axisDirection, const KVXPoint& axisPoint);

}  // namespace KVXSWConicalSteps

class KVXSWBevelGearFeature : public KVXBaseBevelGearFeature {
 public:
  explicit KVXSWBevelGearFeature(KVXBaseFeatureManager* manager);
  ~KVXSWBevelGearFeature() override;

  int DoFeature() override;
  // -1 for a sub-record that is not one of the gear's, else by its data
  // type: 4 the blank revolved from the first contour list; 9 the tooth
  // space lofted (cut) through the third list, guided by the second; 12
  // the tooth pattern; 5 and 8 build nothing (1); any other type 0.
  // The pattern is measured: it must take teeth times what the first tooth
  // space took out of the blank, else it fails as a wrong shape.
  int DoSpecialModel(KVXBaseData* subRecord) override;
  int Translate() override;

 private:
  // The part's volume before and after the first tooth-space cut (m3); 0
  // until measured.
  double m_dBlankVolume = 0;
  double m_dSpaceVolume = 0;
};
