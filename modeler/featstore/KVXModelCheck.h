// Checks that a model read from a file can be built, before any geometry or
// CAD work is done with it. A model file comes from the catalogue server, so
// its values are outside input: a dimension that is not a number, a tooth or
// coil count of millions, or a part that cannot exist (a bore wider than the
// gear, wire as thick as the coil) must be refused here, with a message that
// names the value, instead of holding the CAD program or building something
// that is not the part.
//
// Design values are in millimetres and degrees as the file gives them. The
// limits are the proportions of catalogue parts and what the CAD program's
// geometry kernel builds: within them a build takes at most a minute and
// 2 GiB (shapeforge_bounds_bench). Every function returns "" when the model
// can be built and otherwise one line naming the first value refused.
#pragma once
#include <string>

#include "modeler/featstore/featstore_export.h"

class KVXSpecialModelData;
class KVXXMLOperation;

namespace KVXModelLimits {
// Teeth of a gear or spline, and the teeth a rack's pattern makes. Helical
// and bevel tooth spaces are swept along curves and rounded, at many times a
// straight one's cost to the kernel: they have a range of their own.
inline constexpr int kMinTeeth = 3;
// A spur gear of 3 or 4 teeth has tooth spaces that cut into one another:
// the kernel's solid is not valid (measured at modules 0.05 and 2).
inline constexpr int kMinSpurTeeth = 5;
inline constexpr int kMaxTeeth = 200;
inline constexpr int kMaxCurvedTeeth = 80;
// A conical spline's tooth spaces lean with its cone: each costs the kernel
// several times a straight one, and 200 took 32 s of CPU on a quiet
// machine, half the time a build may take.
inline constexpr int kMaxConicalTeeth = 160;
// A conical hub's tooth spaces at a pressure angle of 30 degrees lean into
// one another inside its bore, and their cut grows faster than their
// number: (module 1) 60 teeth took 18 s of CPU, 80 took 37 s and 100 took
// 60 s on a busy machine, 160 passed the deadline; at 37.5 degrees 100 took
// 14 s and 160 37 s. From 30 to below 37.5 degrees, the teeth are bounded.
// Below 30 degrees (the hub's geometry is made from 28) they lean further:
// at 29.9 degrees 65 teeth took 25 s, 70 took 41 s, 100 72 s, and 160 ran
// past the deadline inside the kernel's intersections, which the deadline
// does not reach; below 30 degrees the teeth are bounded lower.
inline constexpr double kMinLeaningHubAngle = 30.0;
inline constexpr double kLeaningHubAngle = 37.5;
inline constexpr int kMaxLeaningHubTeeth = 80;
inline constexpr int kMaxSteepHubTeeth = 65;
// The module of a toothed part (millimetres). Tooth spaces are swept in
// millimetres; a spur gear's is exact down to module 0.05 and makes nothing
// at 0.03. Teeth swept along curves or lofted stop sooner: the double
// circular-arc tooth space at 0.2, the bevel tooth at 0.1, the helical bevel
// tooth at 0.25 (and the helical gear's root rounding at small modules), so
// they keep the floor that they build at. The top is the largest module of
// the series.
inline constexpr double kMinModule = 0.05;
inline constexpr double kMinCurvedModule = 0.5;
inline constexpr double kMaxModule = 50.0;
// A gear's pressure angle, and a helical tooth's helix angle (degrees).
inline constexpr double kMinPressureAngle = 10.0;
inline constexpr double kMaxPressureAngle = 35.0;
inline constexpr double kMinHelixAngle = 0.05;
inline constexpr double kMaxHelixAngle = 45.0;
// Above that floor a helical gear's tooth space (rounded at its root) must
// turn about the gear's axis over the face, b tan(beta) / r at the pitch
// radius r, by at least this (radians): it failed at 0.00062 (modules 0.5
// and 2) and below, and built from 0.0008 (docs/platform.md).
inline constexpr double kMinHelicalTurn = 0.0008;
// The double circular-arc tooth's dedendum: its offset and radius factors
// (of the module) and its contact angle (degrees).
inline constexpr double kMinDedendumFactor = 0.1;
inline constexpr double kMaxDedendumOffsetFactor = 2.0;
inline constexpr double kMaxDedendumRadiusFactor = 3.0;
inline constexpr double kMinDedendumAngle = 5.0;
inline constexpr double kMaxDedendumAngle = 45.0;
// Within those ranges the three values together must still leave its tooth
// space a root: the dedendum circle reaching past the root circle on the
// space's centre line, and the dedendum arc from its contact point down to
// the root fillet, and the fillet across the centre line, each at least
// this long (millimetres at any module: the space is swept in millimetres).
// Measured on the 14-tooth gear of 20 degrees: a dedendum arc of 0.0101 mm
// (module 2), 0.0104 mm (module 0.5) or 0.009 mm (module 8), or a fillet of
// 0.0102 mm (module 2) makes no tooth space; arcs from 0.0106 mm (modules 2
// and 8) and 0.0149 mm (module 0.5), and a fillet of 0.0117 mm, are cut.
inline constexpr double kMinToothEdge = 0.0105;
// The helical gear's root fillets must leave this much of the root between
// them, measured square to the root's helix (millimetres; toothgen's
// helicalRootLeft). Measured at modules 0.5 and 2: the rounding failed
// with up to 0.0102 mm left and built with 0.0097 mm and more
// (docs/platform.md has the table).
inline constexpr double kMinRootStrip = 0.0105;
// Active coils of a spring.
inline constexpr double kMaxCoils = 200.0;
// A spring's wire (millimetres). Thin wire is swept in millimetres like a
// tooth: compression springs whose coil is ten wires are exact from 0.1 (at
// 0.05 their ground ends are not cut). In a coil of 10 mm the ground end's
// cut fails, reported as a failed feature, for wire 0.1 to 0.25 (form B),
// 0.1 and 0.2 (form A), and for wire 1 from 11 mm (form A) and 17 mm, wire
// 0.5 at 20 mm and wire 2 at 20 mm, though wire 2 at 24, 30 and 80 mm is
// cut right: no wire to coil ratio divides them. Extension springs keep 0.5: below it one form sweeps 16%
// too much wire (0.3 to 0.45) and the other 2% too little (0.1, 0.2).
inline constexpr double kMinWireDiameter = 0.1;
inline constexpr double kMinExtensionWireDiameter = 0.5;
// A design length (millimetres): kernel tolerances end below the lower one.
inline constexpr double kMinLength = 0.001;
inline constexpr double kMaxLength = 100000.0;
// A length along the part against the part's diameter: a gear's face width
// (catalogue gears are narrower than twice their tip diameter), a spline's
// length, a spring's free length.
inline constexpr double kMaxGearAspect = 2.0;
// A helical tooth's face width in modules: its sweep and rounding grow with
// its length along the helix.
inline constexpr double kMaxHelicalFaceModules = 20.0;
// A helical tooth space's cost to the CAD program grows with its twist over
// the face, b tan(beta) in modules, and the teeth multiply it: teeth times
// twist at most this. The slowest gears it allows (80 teeth twisting 10
// modules, 40 twisting 20) take half or less of the CPU time of 80 twisting
// 20 (about 36 s on a quiet machine, twice that on a busy one), so that they
// build within half their deadline on a busy machine too.
inline constexpr double kMaxHelicalTwist = 800.0;
inline constexpr double kMaxAspect = 10.0;
inline constexpr double kMaxSpringAspect = 100.0;
// A bevel gear's face width is at most a third of its cone distance.
inline constexpr double kMaxBevelFaceRatio = 1.0 / 3.0;
// Any number of the feature list, in the file's unit.
inline constexpr double kMaxMagnitude = 1e6;
// The instances of one pattern or the copies of one move; and the instances
// that the ordinary features' repeats make all together (a special model's
// repeats are its teeth): the kernel joins them to the part at a cost that
// grows faster than their number, fastest where they overlap.
inline constexpr int kMaxInstances = 200;
inline constexpr int kMaxRepeats = 100;
// The ordinary features besides repeats (the special model's steps not
// counted): each is joined to the part on its own, and pins that all
// overlap one another cost the kernel about the cube of their number: 50
// took 21 s of CPU, 70 took 56 s; 50 over a pattern of 100 overlapping
// instances 31 s.
inline constexpr int kMaxFeatures = 50;
// The whole build: every feature, pattern instance, copy, tooth and coil is
// one step of CAD work; a pattern of a pattern repeats each of its instances.
inline constexpr int kMaxBuildSteps = 500;
}  // namespace KVXModelLimits

// The design values of a gear, rack, spline or spring record.
FEATSTORE_API std::string KVXCheckSpecialModel(const KVXSpecialModelData& record);

// A whole document as read by KVXXMLOperation::ReadXML: every number of the
// file finite and of a size a part can have, the special-model section
// holding a model that can be built, patterns, mirrors and copies naming
// features made before them, and the whole build within kMaxBuildSteps.
FEATSTORE_API std::string KVXCheckModel(const KVXXMLOperation& document);
