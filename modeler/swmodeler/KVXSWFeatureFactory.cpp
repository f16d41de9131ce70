/*
 * Maps a record's data type to the SolidWorks class that builds it. Ordinary types are looked up
 * by exact match in one table, and a row may fix the feature's result type right after
 * construction. Special models (gears, splines, springs) are looked up by inclusive range in a
 * second table. Both tables are built once on first use and scanned in order, so the first
 * matching row wins.
 */
#include "modeler/swmodeler/KVXSWFeatureFactory.h"

#include <vector>

#include "modeler/featbuild/KVXBaseFeature.h"
#include "modeler/featbuild/KVXBaseSpclFeature.h"
#include "modeler/swmodeler/KVXSWBevelArcGearFeature.h"
#include "modeler/swmodeler/KVXSWBevelGearFeature.h"
#include "modeler/swmodeler/KVXSWConicalInvSplnFeature.h"
#include "modeler/swmodeler/KVXSWCylInvSplnsFeature.h"
#include "modeler/swmodeler/KVXSWGearFeature.h"
#include "modeler/swmodeler/KVXSWLoftFeature.h"
#include "modeler/swmodeler/KVXSWSweepFeature.h"
#include "modeler/swmodeler/KVXSWCirPatternFeature.h"
#include "modeler/swmodeler/KVXSWLinePatternFeature.h"
#include "modeler/swmodeler/KVXSWMirrorFeature.h"
#include "modeler/swmodeler/KVXSWMoveCopyFeature.h"
#include "modeler/swmodeler/KVXSWChamferFeature.h"
#include "modeler/swmodeler/KVXSWExtrueFeature.h"
#include "modeler/swmodeler/KVXSWFilletFeature.h"
#include "modeler/swmodeler/KVXSWRevolveFeature.h"
#include "modeler/swmodeler/KVXSWRibFeature.h"
#include "modeler/swmodeler/KVXSWShellFeature.h"
#include "modeler/swmodeler/KVXSWSpringFeature.h"
#include "modeler/swmodeler/KVXSWWrapFeature.h"

namespace {

// No result type set by the factory: the record's own rule applies.
constexpr int kRecordRule = -1;

// The cut rows set result type 1 and the move-copy row sets 0; boss rows keep whatever the feature
// itself sets.
struct FeatureRow {
  KVXDataType type;
  KVXBaseFeature* (*make)(KVXBaseFeatureManager*);
  int resultType;  // kRecordRule, or the type set right after construction
};

// first and last are inclusive and compared as enum values, so every type whose value lies between
// them maps to the class; the rows depend on the enum's order.
struct SpecialRow {
  KVXDataType first, last;  // the range of data types
  KVXBaseSpecialFeature* (*make)(KVXBaseFeatureManager*);
};

// The caller owns the new feature. The template gives each class a plain function pointer that
// fits the row.
template <class Feature>
KVXBaseFeature* Make(KVXBaseFeatureManager* manager) {
  return new Feature(manager);
}

template <class Feature>
KVXBaseSpecialFeature* MakeSpecial(KVXBaseFeatureManager* manager) {
  return new Feature(manager);
}

// Ordinary features, e.g. {KVX_EXTRUDE_CUT, &Make<KVXSWExtrueFeature>, 1}.
const std::vector<FeatureRow>& FeatureRows() {
  // A boss and its cut share a class and differ only in the result type the factory sets. A type
  // listed twice would only ever reach its first row.
  static const std::vector<FeatureRow> rows = {
      {KVX_SWEEP_BOSS, &Make<KVXSWSweepFeature>, kRecordRule},
      {KVX_SWEEP_CUT, &Make<KVXSWSweepFeature>, 1},
      {KVX_LOFT_BOSS, &Make<KVXSWLoftFeature>, kRecordRule},
      {KVX_LOFT_CUT, &Make<KVXSWLoftFeature>, 1},
      {KVX_CIRCULAR_PATTERN, &Make<KVXSWCirPatternFeature>, kRecordRule},
      {KVX_LINEAR_PATTERN, &Make<KVXSWLinePatternFeature>, kRecordRule},
      {KVX_MIRROR, &Make<KVXSWMirrorFeature>, kRecordRule},
      {KVX_MOVE_COPY, &Make<KVXSWMoveCopyFeature>, 0},
      {KVX_EXTRUDE_BOSS, &Make<KVXSWExtrueFeature>, kRecordRule},
      {KVX_EXTRUDE_CUT, &Make<KVXSWExtrueFeature>, 1},
      {KVX_REVOLVE_BOSS, &Make<KVXSWRevolveFeature>, kRecordRule},
      {KVX_REVOLVE_CUT, &Make<KVXSWRevolveFeature>, 1},
      {KVX_FILLET, &Make<KVXSWFilletFeature>, kRecordRule},
      {KVX_CHAMFER, &Make<KVXSWChamferFeature>, kRecordRule},
      {KVX_SHELL, &Make<KVXSWShellFeature>, kRecordRule},
      {KVX_WRAP, &Make<KVXSWWrapFeature>, kRecordRule},
      {KVX_RIB, &Make<KVXSWRibFeature>, kRecordRule},
  };
  return rows;
}

// Special models, e.g. {KVX_HELICAL_GEAR, KVX_ARC_HELICAL_GEAR, &MakeSpecial<KVXSWGearFeature>}.
const std::vector<SpecialRow>& SpecialRows() {
  static const std::vector<SpecialRow> rows = {
      {KVX_STRAIGHT_BEVEL_GEAR, KVX_HELICAL_BEVEL_GEAR, &MakeSpecial<KVXSWBevelGearFeature>},
      {KVX_BEVEL_ARC_GEAR_A, KVX_BEVEL_ARC_GEAR_B, &MakeSpecial<KVXSWBevelArcGearFeature>},
      {KVX_CONICAL_INTERNAL_SPLINE, KVX_CONICAL_EXTERNAL_SPLINE, &MakeSpecial<KVXSWConicalInvSplnFeature>},
      {KVX_HELICAL_GEAR, KVX_ARC_HELICAL_GEAR, &MakeSpecial<KVXSWGearFeature>},
      {KVX_INTERNAL_SPLINE_A, KVX_EXTERNAL_SPLINE_D, &MakeSpecial<KVXSWCylInvSplnsFeature>},
      {KVX_COMPRESSION_SPRING_A, KVX_EXTENSION_SPRING_B, &MakeSpecial<KVXSWSpringFeature>},
  };
  return rows;
}

}  // namespace

// A type without a row gives null; there is no default feature. The result type is set before the
// caller gets the feature, so it overrides whatever the constructor set.
KVXBaseFeature* KVXSWFeatureFactory::GetFeature(KVXDataType type, KVXBaseFeatureManager* manager) {
  for (const FeatureRow& row : FeatureRows()) {
    if (row.type != type) continue;
    KVXBaseFeature* feature = row.make(manager);
    if (row.resultType != kRecordRule)
      feature->SetFeatureResultType(static_cast<KVXBaseFeature::eFeatureResultType>(row.resultType));
    return feature;
  }
  return nullptr;
}

// Ranges are tested in table order, so an overlap would resolve to the earlier row. Example:
// KVX_HELICAL_GEAR and every value up to KVX_ARC_HELICAL_GEAR give a KVXSWGearFeature.
KVXBaseSpecialFeature* KVXSWFeatureFactory::GetSpeciaModel(KVXDataType type, KVXBaseFeatureManager* manager) {
  for (const SpecialRow& row : SpecialRows())
    if (type >= row.first && type <= row.last) return row.make(manager);
  return nullptr;
}
