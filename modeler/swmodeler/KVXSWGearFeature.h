// The cylindrical gear and rack special model (record types 19 to 23) and
// the steps it shares with the cylindrical involute spline: the blank
// extruded from its profile, one tooth space swept out along a path sketch
// or a helix, and the circular pattern of named features about an axis.
//
// The special model builds nothing by itself. Each ordinary sub-feature of
// the model (an extrude for the blank, a cut or sweep for the tooth space, a
// pattern, a fillet) hands its record to DoSpecialModel, which builds that
// step from the gear record's own geometry and takes the sub-record's name,
// colour and target bodies.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "modeler/featbuild/KVXBaseSpclFeatures.h"
#include "modeler/featstore/KVXContour.h"
#include "modeler/featstore/KVXFilletData.h"
#include "modeler/featstore/KVXHelix.h"
#include "modeler/swmodeler/KVXSWSelection.h"
#include "modeler/swmodeler/SldWorksApi.h"

namespace KVXSWGearSteps {

// What a step did: `code` is its result when it stopped before the
// creation call; once the call was made `called` is set and `made` holds
// the feature SolidWorks handed back (null when none), already named after
// the sub-record.
struct Outcome {
  int code = 0;
  bool called = false;
  ComPtr<sw::IFeature> made;
};

// The blank contours sketched and extruded blind by `depth` (metres),
// merging. Stops with -1 when the sketch cannot be drawn or selected, or
// without a document or feature manager.
Outcome ExtrudeBlank(const KVXBaseData& subRecord, KVXBaseFeatureManager* manager,
                     const std::vector<KVXContour>& blank, double depth);

// The tooth-space profile (mark 1) swept along the path (mark 4): the helix
// when one is given, else the path contours as a sketch. A swept cut when
// `cut`, else a merging swept boss; the sub-record's bodies (mark 8) limit
// it when they can be found; a boss that does not merge is a body of its
// own. Stops with -1 when a sketch, the helix or a
// selection fails, or without a document or feature manager.
Outcome SweepToothSpace(const KVXBaseData& subRecord, KVXBaseFeatureManager* manager,
                        const std::vector<KVXContour>& profile, const KVXHelix* helix,
                        const std::vector<KVXContour>& path, bool cut, bool merge = true);

// The features the sub-record names (a circular-pattern record; mark 4)
// patterned `count` times over a full turn about the axis (mark 1). Stops
// with 0 before any call for a count below 1; with -1 when SolidWorks
// refuses the pattern toggle or without a document, extension or feature
// manager; with 0 when no axis can be had.
Outcome CircularPattern(const KVXBaseData& subRecord, KVXBaseFeatureManager* manager, int count,
                        const KVXVector& axisDirection, const KVXPoint& axisPoint);

// The core of a tooth pattern, shared with the conical models: the pattern
// toggle switched on, the axis made and selected (mark 1), the features the
// sub-record names selected (mark 4), and `count` (at least 1) instances
// over a full turn asked for; `made` takes what SolidWorks handed back.
enum class PatternStop { None, ToggleRefused, NoAxis };
PatternStop PatternTeeth(sw::IModelDoc2* document, sw::IModelDocExtension* extension,
                         sw::IFeatureManager* features, const KVXBaseData& subRecord, int count,
                         const KVXVector& axisDirection, const KVXPoint& axisPoint, ComPtr<sw::IFeature>& made);

}  // namespace KVXSWGearSteps

class KVXSWGearFeature : public KVXBaseGearFeature {
 public:
  explicit KVXSWGearFeature(KVXBaseFeatureManager* manager);
  ~KVXSWGearFeature() override;

  // The gear is built by its sub-features: nothing to do, 1.
  int DoFeature() override;
  // 0 for a null record; -1 for a record that is not one of the gear's
  // sub-features; else the step of its data type: 1 blank, 2 and 7 tooth
  // space, 10 fillet (helical gears only; 1 without work otherwise), 12
  // circular pattern, 13 linear pattern (racks). 1 made, 0 not made, -1
  // failed on the way; 0 for any other type.
  int DoSpecialModel(KVXBaseData* subRecord) override;
  // Moves the gear's geometry onto the frame of the model's first cutting
  // extrude or sweep. 1 done, 0 when the model has none.
  int Translate() override;

  // The gear record as built so far (tests, and the step results that
  // change it: the helix start angle and the rack's tooth count).
  const KVXGearData& GetGearData() const { return m_gearData; }

 private:
  int BuildBlank(const KVXBaseData& subRecord);
  int BuildToothSpace(const KVXBaseData& subRecord);
  int BuildFillet(const KVXBaseData& subRecord);
  int BuildCircularPattern(const KVXBaseData& subRecord);
  int BuildLinearPattern(const KVXBaseData& subRecord);
  // The root fillet on every tooth space the part has: one space before the
  // teeth are patterned, all of them after.
  int RoundToothSpaces(const KVXBaseData& filletRecord);
  // Whether one of the gear's circular patterns comes after the named
  // sub-feature in the model.
  bool PatternFollows(const std::string& name) const;
  // The helical gear's root fillet record (a fillet sub-feature of a
  // positive radius); null when the gear has none.
  const KVXFilletData* RootFillet() const;
  // The tooth space cut by a tool whose two root edges, convex on the tool,
  // are rounded first: the cut leaves the space's root corners filleted,
  // and a pattern of the cut repeats the rounded space, where rounding the
  // patterned gear rounds two edges per tooth. The tool is swept as a body
  // of its own, rounded, and cut from the gear's one body by a combine
  // named after the sweep record; the fillet takes the fillet record's
  // name. 1 done (m_bRootsRounded tells whether the roots were rounded: a
  // tool that cannot be rounded is cut as it is, and the fillet record
  // rounds the spaces later); 0 when the cut was not made; -1 when nothing
  // was made and the plain swept cut is to be tried.
  int CutRoundedToothSpace(const KVXBaseData& sweepRecord, const KVXFilletData& fillet, const KVXHelix* helix);
  // The gear's root fillet: the edges of the bodies at the root contours
  // selected and rounded by the fillet record's radius (0 for a record that
  // is no fillet). The fillet made, named after the record, or null.
  ComPtr<sw::IFeature> FilletRoots(sw::IModelDoc2* document, sw::IFeatureManager* features,
                                   const KVXBodyList& bodies, const std::vector<KVXContour>& roots,
                                   const KVXBaseData& filletRecord);

  bool m_bTeethPatterned = false;  // the circular pattern of the teeth was made
  bool m_bRootsRounded = false;    // the tooth space was cut with its roots rounded
  // A fillet that comes before the pattern is made with the pattern, so
  // that it rounds every tooth space as a patterned fillet does.
  std::unique_ptr<KVXBaseData> m_pendingFillet;
};
