// Checks that a model read from a file can be built, before any geometry or
// CAD work is done with it. A model file comes from the catalogue server, so
// its values are outside input: a dimension that is not a number, a tooth or
// coil count of millions, or a part that cannot exist (a bore wider than the
// gear, wire as thick as the coil) must be refused here, with a message that
// names the value, instead of holding the CAD program or building something
// that is not the part.
//
// Design values are in millimetres and degrees as the file gives them; the
// limits are far beyond the parts of the catalogue. Every function returns ""
// when the model can be built and otherwise one line naming the first value
// refused.
#pragma once
#include <string>

#include "modeler/featstore/featstore_export.h"

class KVXSpecialModelData;
class KVXXMLOperation;

namespace KVXModelLimits {
// Teeth of a gear or spline, and the teeth a rack's pattern makes.
inline constexpr int kMinTeeth = 3;
inline constexpr int kMaxTeeth = 500;
// Active coils of a spring.
inline constexpr double kMaxCoils = 200.0;
// A design length (millimetres): kernel tolerances end below the lower one.
inline constexpr double kMinLength = 0.001;
inline constexpr double kMaxLength = 100000.0;
// A length along the part (face width, spline or free length) against the
// part's diameter.
inline constexpr double kMaxAspect = 100.0;
// Any number of the feature list, in the file's unit.
inline constexpr double kMaxMagnitude = 1e6;
// The whole build: every feature, pattern instance, copy, tooth and coil is
// one step of CAD work.
inline constexpr int kMaxBuildSteps = 2000;
}  // namespace KVXModelLimits

// The design values of a gear, rack, spline or spring record.
FEATSTORE_API std::string KVXCheckSpecialModel(const KVXSpecialModelData& record);

// A whole document as read by KVXXMLOperation::ReadXML: every number of the
// file finite and of a size a part can have, the special-model section
// holding a model that can be built, patterns, mirrors and copies naming
// features made before them, and the whole build within kMaxBuildSteps.
FEATSTORE_API std::string KVXCheckModel(const KVXXMLOperation& document);
