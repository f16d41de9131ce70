// Model files come from the catalogue server: design values that are not
// numbers, counts of millions, parts that cannot exist and features that
// repeat themselves or nothing are refused, naming the value, before any
// builder or CAD work.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "modeler/featstore/KVXModelCheck.h"
#include "modeler/featstore/KVXRecords.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "modeler/featstore/tests/document_test_util.h"
#include "modeler/featstore/tests/special_test_util.h"

namespace featstore_test {
namespace {

// ---- design values of the special records ----

struct DesignCase {
  // Name printed with every failed expectation of the case.
  const char* label;
  // Also picks the record class in readByType; numbers not listed there are read as a spring
  // record.
  unsigned typeId;           // type text of the special section
  // Each element is written with el, so a value such as "nan" or "1e999" reaches the reader as
  // text.
  std::string values;        // literal value elements
  std::string refs;          // reference elements
  // Values of the referenced parameters, built with param; NAN and INFINITY go in here as doubles,
  // unlike the text values above.
  std::vector<KVXParamValue> params;
  // Matched as a substring of the check's message, so a leading fragment such as "Module inf" is
  // enough.
  const char* refusal;       // expected in the message; "" when it builds
};

// Reads the special section with the record class of its type; gives the
// check's message and whether any geometry was made.
template <class Record>
std::pair<std::string, bool> readSpecial(const DesignCase& c,
                                         const std::function<bool(const Record&)>& hasGeometry) {
  // The section is read through SpecialRead with the case's parameter values; read holds both the
  // record and the read's result.
  auto read = SpecialRead<Record>::fromText(specialDoc(c.typeId, c.values, c.refs), c.params);
  // The check runs on the record that the read filled in.
  const std::string message = KVXCheckSpecialModel(read->record);
  // A refusal must agree with the read: the read reports failure and the record is marked as
  // failed to build.
  if (!message.empty()) {
    EXPECT_FALSE(read->result) << c.label;
    EXPECT_TRUE(read->record.m_bBuildFailed) << c.label;
  }
  // The geometry flag lets the caller require contours for a case that builds and none for one
  // that is refused.
  return {message, hasGeometry(read->record)};
}

// Picks the record class from the type number. Each lambda tells whether the read left any
// contours in the record, or, for a spring, helices or a helix radius.
std::pair<std::string, bool> readByType(const DesignCase& c) {
  switch (c.typeId) {
    // Five type numbers are read with the gear record, whose blank, tooth and path contours count
    // as geometry.
    case 1562: case 1563: case 1571: case 1572: case 1573:
      return readSpecial<KVXGearData>(c, [](const KVXGearData& g) {
        return !g.m_blankContours.empty() || !g.m_toothContours.empty() || !g.m_pathContours.empty();
      });
    case 1580: case 1583:
      return readSpecial<KVXBevelGearData>(c, [](const KVXBevelGearData& g) {
        return !g.m_blankContours.empty() || !g.m_toothContours.empty();
      });
    case 1590: case 1594:
      return readSpecial<KVXCylInvoluteSplinesData>(c, [](const KVXCylInvoluteSplinesData& s) {
        return !s.m_blankContours.empty() || !s.m_toothContours.empty();
      });
    case 1600: case 1601:
      return readSpecial<KVXConicalInvoluteSplineData>(c, [](const KVXConicalInvoluteSplineData& s) {
        return !s.m_toothContours.empty() || !s.m_pathContours.empty();
      });
    // Every type number not listed above, 1630, 1631, 1635 and 1636 among the cases, is read as a
    // spring record.
    default:
      return readSpecial<KVXSpringData>(c, [](const KVXSpringData& s) {
        // The helix is a value rather than a list, so a radius other than 0 is what marks it as
        // made.
        return !s.m_profileContours.empty() || !s.m_pathHelices.empty() || !s.m_pathContours.empty() ||
               s.m_helix.m_arc.m_dRadius != 0;
      });
  }
}

// Reference elements shared by the gear cases; gear() gives the matching values under the same
// names.
std::string gearRefs() { return el(1557, "z") + el(1558, "a") + el(1559, "b") + el(1560, "bore"); }
// The pressure angle defaults to 20, so only the cases about the angle pass a fourth argument.
std::vector<KVXParamValue> gear(double z, double b, double bore, double alpha = 20) {
  return {param("z", z), param("a", alpha), param("b", b), param("bore", bore)};
}
std::vector<KVXParamValue> helical(double z, double beta) {
  // Face width 10 and bore 20 are fixed; only the tooth count and the helix angle vary.
  auto p = gear(z, 10, 20);
  p.push_back(param("beta", beta));
  return p;
}
// No tooth count: a rack is given by the pressure angle, the value b, the length L and the height
// H.
std::string rackRefs() { return el(1558, "a") + el(1559, "b") + el(1548, "L") + el(1499, "H"); }
// The value named b is fixed at 20; length, height and pressure angle vary.
std::vector<KVXParamValue> rack(double length, double height, double alpha = 20) {
  return {param("a", alpha), param("b", 20), param("L", length), param("H", height)};
}
std::string bevelRefs() { return el(1557, "z1") + el(1575, "z2") + el(1559, "b") + el(1560, "bore"); }
std::vector<KVXParamValue> bevel(double z1, double z2, double b, double bore) {
  // Two tooth counts, face width and bore; a bore of 0 builds, as the case without a bore shows.
  return {param("z1", z1), param("z2", z2), param("b", b), param("bore", bore)};
}
// The three values go in the order wire diameter, mean diameter and coils, as the expected
// messages show: springValues("10", "10", "5") is refused with "WireDiameter 10 is not below the
// mean diameter".
std::string springValues(const std::string& d, const std::string& D, const std::string& n) {
  return el(1615, d) + el(1616, D) + el(1617, n);
}
// Adds a fourth value to a spring that otherwise builds (wire 1, diameter 10, 5 coils), so only
// that value decides the case.
std::string springWith(const std::string& extra) { return springValues("1", "10", "5") + el(1619, extra); }
// The free length goes in as the parameter H, which kFreeLength references.
std::vector<KVXParamValue> freeLength(double h) { return {param("H", h)}; }
// Teeth and length only; the spline cases give module and pressure angle as literal values.
std::string splineRefs() { return el(1557, "z") + el(1548, "L"); }
std::vector<KVXParamValue> spline(double z, double length) { return {param("z", z), param("L", length)}; }
// Module 2 and pressure angle 20 are fixed; the three dedendum values stay text, so each can be
// set on its own.
std::string arcGear(const std::string& offset, const std::string& radius, const std::string& angle) {
  return el(1556, "2") + el(1558, "20") + el(1632, offset) + el(1633, radius) + el(1634, angle);
}
std::string arcGearRefs() { return el(1557, "z") + el(1559, "b") + el(1560, "bore") + el(1561, "beta"); }
// Gives the references of arcGearRefs their values: 30 teeth, face width 10, bore 20 and helix
// angle 20.
std::vector<KVXParamValue> arcGearParams() {
  return {param("z", 30), param("b", 10), param("bore", 20), param("beta", 20)};
}
// The 14-tooth gear of module 2 and 20 degrees, whose builds measured the
// dedendum's bounds.
std::vector<KVXParamValue> arcGear14Params() {
  return {param("z", 14), param("b", 10), param("bore", 20), param("beta", 20)};
}
// A namespace-scope constant built once; every spring case references the free length through it.
const std::string kFreeLength = el(1618, "H");

// Each case reads one special section and checks it. It expects either an empty message with
// geometry made, or a message holding the refusal with no geometry.
TEST(ModelCheck, DesignValuesThatCannotBeBuiltAreRefusedBeforeTheBuilder) {
  // Module 2, the module of most cases.
  const std::string m2 = el(1556, "2");
  // The helical cases append this reference to gearRefs().
  const std::string beta = el(1561, "beta");
  // Worked numbers behind some refusals: "face width 200 diameters" passes 200 * 44 = 8800, the
  // figure the message names; "rack of 1000 teeth" passes 1000 * 3.1416 * 2, about 6283; "rack
  // shorter than a pitch" gives 5, below 3.1416 * 2. The expected texts show the message prints
  // the value as read: "1e999" becomes inf, a missing module reads as 0, and 1e9 prints as
  // 1000000000. For the twist cases, b tan beta over the module gives 20 * 1 / 2 = 10 modules and
  // 40 * 1 / 2 = 20.
  const std::vector<DesignCase> cases = {
      // Parts of the catalogue build.
      {"spur gear", 1562, m2, gearRefs(), gear(20, 10, 20), ""},
      {"helical gear", 1563, m2, gearRefs() + beta, helical(20, 15), ""},
      {"internal gear", 1571, m2, gearRefs(), gear(40, 10, 100), ""},
      {"rack", 1572, m2, rackRefs(), rack(100, 10), ""},
      {"straight bevel gear", 1580, el(1556, "3"), bevelRefs(), bevel(20, 40, 20, 10), ""},
      {"bevel gear without a bore", 1580, el(1556, "3"), bevelRefs(), bevel(20, 40, 20, 0), ""},
      {"external spline", 1594, el(1556, "1") + el(1558, "30"), el(1557, "z") + el(1548, "L"),
       {param("z", 20), param("L", 30)}, ""},
      {"compression spring", 1630, springValues("1", "10", "5"), kFreeLength, freeLength(30), ""},
      {"compression spring with its fourth value", 1630, springWith("0.5"), kFreeLength, freeLength(30), ""},
      {"double circular-arc gear", 1573, arcGear("0.6438", "1.38", "24"), arcGearRefs(), arcGearParams(), ""},
      {"spur gear of the smallest module", 1562, el(1556, "0.05"), gearRefs(), gear(20, 0.25, 0.5), ""},
      {"spur gear of the fewest teeth", 1562, m2, gearRefs(), gear(5, 10, 2), ""},
      {"helical gear of the smallest module", 1563, el(1556, "0.5"), gearRefs() + beta,
       {param("z", 20), param("a", 20), param("b", 5), param("bore", 2), param("beta", 15)}, ""},
      {"spline of module 0.25", 1594, el(1556, "0.25") + el(1558, "30"), splineRefs(), spline(20, 7.5), ""},
      {"compression spring of the thinnest wire", 1630, springValues("0.1", "1", "5"), kFreeLength, freeLength(3),
       ""},
      {"spur gear of the most teeth", 1562, m2, gearRefs(), gear(200, 10, 20), ""},
      {"helical gear of the most teeth", 1563, m2, gearRefs() + beta, helical(80, 45), ""},
      {"spur gear without a pressure angle", 1562, m2, gearRefs(), gear(20, 10, 20, 0), ""},
      {"extension spring", 1635, springValues("1", "10", "5"), kFreeLength, freeLength(30), ""},

      // Not numbers, or nothing at all.
      {"module nan", 1562, el(1556, "nan"), gearRefs(), gear(20, 10, 20), "Module nan"},
      {"module inf", 1562, el(1556, "inf"), gearRefs(), gear(20, 10, 20), "Module inf"},
      {"module 1e999", 1562, el(1556, "1e999"), gearRefs(), gear(20, 10, 20), "Module inf"},
      {"no module", 1562, "", gearRefs(), gear(20, 10, 20), "Module 0"},
      {"face width nan", 1562, m2, gearRefs(), gear(20, NAN, 20), "FaceWidth nan"},
      {"empty section", 1562, "", "", {}, "Module 0"},
      {"wire diameter -inf", 1630, springValues("-inf", "10", "5"), kFreeLength, freeLength(30),
       "WireDiameter -inf"},
      {"coils nan", 1630, springValues("1", "10", "nan"), kFreeLength, freeLength(30), "ActiveCoils nan"},
      {"free length inf", 1630, springValues("1", "10", "5"), kFreeLength, freeLength(INFINITY),
       "FreeLength inf"},

      // Counts and lengths out of all proportion.
      {"a million teeth", 1562, m2, gearRefs(), gear(1e6, 10, 20), "Teeth 1000000"},
      {"ten thousand teeth", 1562, m2, gearRefs(), gear(1e4, 10, 20), "Teeth 10000"},
      {"two teeth", 1562, m2, gearRefs(), gear(2, 10, 0.5), "Teeth 2"},
      {"face width 1e9", 1562, m2, gearRefs(), gear(20, 1e9, 20), "FaceWidth 1000000000"},
      {"face width 200 diameters", 1562, m2, gearRefs(), gear(20, 200 * 44, 20), "FaceWidth 8800"},
      {"module 1e-300", 1562, el(1556, "1e-300"), gearRefs(), gear(20, 10, 20), "Module 1e-300"},
      {"rack 1e-300 long", 1572, m2, rackRefs(), rack(1e-300, 10), "Length 1e-300"},
      {"rack shorter than a pitch", 1572, m2, rackRefs(), rack(5, 10), "shorter than one tooth pitch"},
      {"rack 1e9 long", 1572, m2, rackRefs(), rack(1e9, 10), "Length 1000000000"},
      {"rack of 1000 teeth", 1572, m2, rackRefs(), rack(1000 * 3.1416 * 2, 10), "more than 200 teeth"},
      {"a million coils", 1630, springValues("1", "10", "1e6"), kFreeLength, freeLength(30000),
       "ActiveCoils 1000000"},
      {"free length 1e9", 1630, springValues("1", "10", "5"), kFreeLength, freeLength(1e9),
       "FreeLength 1000000000"},

      // Parts that cannot exist.
      {"bore wider than the tip", 1562, m2, gearRefs(), gear(20, 10, 50), "BoreDiameter 50 is not below the root"},
      {"bore at the root", 1562, m2, gearRefs(), gear(20, 10, 35), "BoreDiameter 35 is not below the root"},
      {"helical bore wider", 1563, m2, gearRefs() + beta,
       {param("z", 20), param("a", 20), param("b", 10), param("bore", 60), param("beta", 15)}, "BoreDiameter 60"},
      {"internal ring inside the roots", 1571, m2, gearRefs(), gear(40, 10, 80),
       "BoreDiameter 80 is not above the root"},
      {"helix angle 0", 1563, m2, gearRefs() + beta, helical(20, 0), "HelixAngle 0"},
      {"helix angle 90", 1563, m2, gearRefs() + beta, helical(20, 90), "HelixAngle 90"},
      {"rack flanks crossing", 1572, m2, rackRefs(), rack(100, 10, 40), "PressureAngle 40"},
      {"rack too shallow", 1572, m2, rackRefs(), rack(100, 4), "Height 4 is not above the tooth depth"},
      {"bevel face past the apex", 1580, el(1556, "3"), bevelRefs(), bevel(20, 40, 70, 10),
       "FaceWidth 70 is more than a third of the cone distance"},
      {"bevel face of half the cone distance", 1580, el(1556, "3"), bevelRefs(), bevel(20, 40, 34, 10),
       "FaceWidth 34 is more than a third"},
      {"bevel bore wider", 1580, el(1556, "3"), bevelRefs(), bevel(20, 40, 20, 60), "BoreDiameter 60"},
      {"wire as thick as the coil", 1630, springValues("10", "10", "5"), kFreeLength, freeLength(100),
       "WireDiameter 10 is not below the mean diameter"},
      {"free length below solid", 1630, springValues("1", "10", "5"), kFreeLength, freeLength(6),
       "FreeLength 6 is not above the solid length"},
      {"closed ends only", 1631, springValues("1", "10", "1"), kFreeLength, freeLength(30), "ActiveCoils 1"},
      {"extension wire too thick for its loops", 1635, springValues("4", "10", "5"), kFreeLength,
       freeLength(100), "WireDiameter 4 is not below a third"},
      {"extension free length below solid", 1636, springValues("1", "10", "20"), kFreeLength, freeLength(25),
       "FreeLength 25 is not above the solid length"},
      {"spline wall of 0", 1590, el(1556, "1") + el(1558, "30"), el(1557, "z") + el(1548, "L") + el(1560, "T"),
       {param("z", 20), param("L", 30), param("T", 0)}, "BoreDiameter 0"},
      {"conical hub bore outside the hub", 1600, el(1556, "2") + el(1558, "30") + el(1557, "20") + el(1577, "60"),
       el(1548, "L") + el(1560, "T"), {param("L", 30), param("T", 6)}, "ConeDiameter 60"},

      // Teeth finer than the geometry kernel builds, and wire as thin; teeth
      // swept along curves stop at a larger module.
      {"module 0.01", 1562, el(1556, "0.01"), gearRefs(), gear(20, 0.1, 0.01),
       "Module 0.01 is not a module from 0.05 to 50 mm (the geometry kernel cannot build smaller teeth)"},
      {"module 0.001", 1562, el(1556, "0.001"), gearRefs(), gear(20, 0.1, 0.01), "Module 0.001 is not a module"},
      {"module 0.001 of 500 teeth", 1562, el(1556, "0.001"), gearRefs(), gear(500, 0.1, 0.01), "Module 0.001"},
      {"module 0.03", 1562, el(1556, "0.03"), gearRefs(), gear(20, 0.15, 0.1), "Module 0.03"},
      {"helical module 0.3", 1563, el(1556, "0.3"), gearRefs() + beta,
       {param("z", 20), param("a", 20), param("b", 3), param("bore", 1), param("beta", 15)},
       "Module 0.3 is not a module from 0.5"},
      {"double circular-arc module 0.2", 1573,
       el(1556, "0.2") + el(1558, "20") + el(1632, "0.6438") + el(1633, "1.38") + el(1634, "24"), arcGearRefs(),
       {param("z", 30), param("b", 1), param("bore", 2), param("beta", 20)}, "Module 0.2 is not a module from 0.5"},
      {"bevel module 0.25", 1580, el(1556, "0.25"), bevelRefs(), bevel(20, 40, 1, 0), "Module 0.25 is not a module from 0.5"},
      {"module 60", 1562, el(1556, "60"), gearRefs(), gear(20, 100, 100), "Module 60 is not a module from 0.05 to 50 mm"},
      {"spline module 0.03", 1594, el(1556, "0.03") + el(1558, "30"), splineRefs(), spline(20, 3), "Module 0.03"},
      {"rack module 0.01", 1572, el(1556, "0.01"), rackRefs(), rack(1, 0.1), "Module 0.01"},
      {"bevel module 0.01", 1580, el(1556, "0.01"), bevelRefs(), bevel(20, 40, 0.05, 0), "Module 0.01"},
      {"wire 0.05", 1630, springValues("0.05", "0.5", "5"), kFreeLength, freeLength(1.5),
       "WireDiameter 0.05 is below 0.1"},
      {"extension wire 0.3", 1635, springValues("0.3", "3", "5"), kFreeLength, freeLength(9),
       "WireDiameter 0.3 is below 0.5"},
      // Tooth spaces of 3 or 4 teeth cut into one another.
      {"spur gear of 4 teeth", 1562, m2, gearRefs(), gear(4, 10, 1), "Teeth 4 is below 5 for a spur gear"},

      // Within the old bounds, but hours and gigabytes of CAD work.
      {"spur gear of 500 teeth", 1562, m2, gearRefs(), gear(500, 10, 20), "Teeth 500 is not a tooth count from 3 to 200"},
      {"helical gear of 500 teeth", 1563, m2, gearRefs() + beta, helical(500, 59.9), "Teeth 500"},
      {"helical gear of 100 teeth", 1563, m2, gearRefs() + beta, helical(100, 15), "Teeth 100 is not a tooth count from 3 to 80"},
      {"helical gear 21 modules wide", 1563, m2, gearRefs() + beta,
       {param("z", 20), param("a", 20), param("b", 42), param("bore", 20), param("beta", 15)},
       "FaceWidth 42 is more than 20 modules for a helical tooth"},
      // A helical tooth space's cost grows with how far it twists over the
      // face (b tan beta, in modules): many teeth twisting far are refused,
      // either alone is not.
      {"helical gear of 80 teeth twisting 10 modules", 1563, m2, gearRefs() + beta,
       {param("z", 80), param("a", 20), param("b", 20), param("bore", 20), param("beta", 45)}, ""},
      {"helical gear of 40 teeth twisting 20 modules", 1563, m2, gearRefs() + beta,
       {param("z", 40), param("a", 20), param("b", 40), param("bore", 20), param("beta", 45)}, ""},
      {"helical gear of 80 teeth twisting 20 modules", 1563, m2, gearRefs() + beta,
       {param("z", 80), param("a", 20), param("b", 40), param("bore", 20), param("beta", 45)},
       "FaceWidth 40 is more than 20 mm for 80 teeth at a helix angle of 45 degrees"},
      {"double circular-arc gear of 80 teeth twisting 20 modules", 1573, arcGear("0.6438", "1.38", "24"),
       arcGearRefs(), {param("z", 80), param("b", 40), param("bore", 20), param("beta", 45)},
       "FaceWidth 40 is more than 20 mm for 80 teeth"},
      {"helix angle 59.9", 1563, m2, gearRefs() + beta, helical(20, 59.9), "HelixAngle 59.9 is not an angle from 0.05 to 45"},
      {"helix angle 0.01, below where the kernel cuts and rounds every space", 1563, m2, gearRefs() + beta,
       helical(20, 0.01), "HelixAngle 0.01 is not an angle from 0.05 to 45"},
      {"conical hub of 160 teeth", 1600, el(1556, "2") + el(1558, "45") + el(1557, "160") + el(1577, "300"),
       el(1548, "L") + el(1560, "T"), {param("L", 30), param("T", 6)}, ""},
      {"conical hub of 80 teeth at 30 degrees", 1600, el(1556, "1") + el(1558, "30") + el(1557, "80") + el(1577, "79"),
       el(1548, "L") + el(1560, "T"), {param("L", 12), param("T", 5)}, ""},
      {"conical hub of 100 teeth at 30 degrees", 1600,
       el(1556, "1") + el(1558, "30") + el(1557, "100") + el(1577, "99"), el(1548, "L") + el(1560, "T"),
       {param("L", 12), param("T", 5)}, "Teeth 100 is more than 80 for a conical hub of pressure angle 30 to below 37.5"},
      // Below 30 degrees (the hub is made from 28) the spaces lean further.
      {"conical hub of 65 teeth at 29.9 degrees", 1600,
       el(1556, "1") + el(1558, "29.9") + el(1557, "65") + el(1577, "64"), el(1548, "L") + el(1560, "T"),
       {param("L", 12), param("T", 5)}, ""},
      {"conical hub of 66 teeth at 29.9 degrees", 1600,
       el(1556, "1") + el(1558, "29.9") + el(1557, "66") + el(1577, "65"), el(1548, "L") + el(1560, "T"),
       {param("L", 12), param("T", 5)}, "Teeth 66 is more than 65 for a conical hub of pressure angle below 30"},
      {"conical hub of 160 teeth at 28 degrees", 1600,
       el(1556, "1") + el(1558, "28") + el(1557, "160") + el(1577, "159"), el(1548, "L") + el(1560, "T"),
       {param("L", 12), param("T", 5)}, "Teeth 160 is more than 65 for a conical hub of pressure angle below 30"},
      {"conical hub of 100 teeth at 37.5 degrees", 1600,
       el(1556, "1") + el(1558, "37.5") + el(1557, "100") + el(1577, "99"), el(1548, "L") + el(1560, "T"),
       {param("L", 12), param("T", 5)}, ""},
      {"conical hub of 200 teeth", 1600, el(1556, "2") + el(1558, "45") + el(1557, "200") + el(1577, "380"),
       el(1548, "L") + el(1560, "T"), {param("L", 30), param("T", 6)}, "Teeth 200 is not a tooth count from 3 to 160"},
      {"bevel gear 500 to 500", 1580, m2, bevelRefs(), bevel(500, 500, 700, 20), "Teeth 500"},
      {"bevel gear 150 to 20", 1580, m2, bevelRefs(), bevel(150, 20, 20, 20), "Teeth 150"},
      {"internal ring of 500 teeth 100 m wide", 1571, m2, gearRefs(), gear(500, 100000, 1100), "Teeth 500"},
      {"internal ring 1000 wide", 1571, m2, gearRefs(), gear(40, 1000, 100), "FaceWidth 1000 is more than 2 times"},
      {"spur gear 10 tip diameters wide", 1562, m2, gearRefs(), gear(20, 440, 20), "FaceWidth 440 is more than 2 times"},
      {"spline 50 m long", 1594, el(1556, "1") + el(1558, "30"), splineRefs(), spline(20, 50000), "Length 50000"},
      {"spline 20 diameters long", 1594, el(1556, "1") + el(1558, "30"), splineRefs(), spline(20, 420),
       "Length 420 is more than 10 times"},

      // Values the builder carries without drawing them, and the arc
      // tooth's dedendum, each within a range of its own.
      {"pressure angle 89", 1562, m2, gearRefs(), gear(20, 10, 20, 89), "PressureAngle 89 is not 0 (none) or an angle from 10 to 35"},
      {"pressure angle -89", 1562, m2, gearRefs(), gear(20, 10, 20, -89), "PressureAngle -89"},
      {"pressure angle 5", 1562, m2, gearRefs(), gear(20, 10, 20, 5), "PressureAngle 5"},
      {"bevel pressure angle 60", 1580, el(1556, "3"), bevelRefs() + el(1558, "a"),
       {param("z1", 20), param("z2", 40), param("b", 20), param("bore", 10), param("a", 60)}, "PressureAngle 60"},
      {"fourth value 1e6", 1630, springWith("1000000"), kFreeLength, freeLength(30),
       "ExtraValue 1000000 is not from 0 to the free length 30"},
      {"fourth value -1", 1630, springWith("-1"), kFreeLength, freeLength(30), "ExtraValue -1"},
      {"dedendum offset 50", 1573, arcGear("50", "1.38", "24"), arcGearRefs(), arcGearParams(),
       "DedendumOffset 50 is not a factor from 0.1 to 2"},
      {"dedendum radius 0", 1573, arcGear("0.6438", "0", "24"), arcGearRefs(), arcGearParams(), "DedendumRadius 0"},
      {"dedendum angle 89", 1573, arcGear("0.6438", "1.38", "89"), arcGearRefs(), arcGearParams(),
       "DedendumAngle 89 is not an angle from 5 to 45"},
      // Within their ranges, the dedendum's values together must leave the
      // tooth space a root: a dedendum circle that reaches the root circle,
      // a dedendum arc below its contact point and a root fillet, each long
      // enough for the kernel to cut (from 0.0105 mm). Just inside each
      // bound the gear builds.
      {"dedendum offset 0.401", 1573, arcGear("0.401", "1.38", "24"), arcGearRefs(), arcGear14Params(), ""},
      {"dedendum radius 1.265", 1573, arcGear("0.6438", "1.265", "24"), arcGearRefs(), arcGear14Params(), ""},
      {"dedendum offset 0.4", 1573, arcGear("0.4", "1.38", "24"), arcGearRefs(), arcGear14Params(),
       "DedendumOffset 0.4 leaves a dedendum arc of 0.0063 mm from its contact point down to the root fillet "
       "(DedendumOffset 0.4, DedendumRadius 1.38, DedendumAngle 24); the geometry kernel cuts the tooth space from "
       "0.0105 mm"},
      {"dedendum offset 0.3, the fillet above the contact point", 1573, arcGear("0.3", "1.38", "24"), arcGearRefs(),
       arcGear14Params(), "DedendumOffset 0.3 leaves a dedendum arc of -0.7534 mm"},
      {"dedendum offset 0.2", 1573, arcGear("0.2", "1.38", "24"), arcGearRefs(), arcGear14Params(),
       "DedendumOffset 0.2 leaves a dedendum arc of -"},
      {"dedendum radius 2 at offset 0.8", 1573, arcGear("0.8", "2", "24"), arcGearRefs(), arcGear14Params(),
       "DedendumOffset 0.8 leaves a dedendum arc of -1.8399 mm"},
      {"dedendum radius 0.5, short of the root", 1573, arcGear("0.6438", "0.5", "24"), arcGearRefs(),
       arcGear14Params(),
       "DedendumRadius 0.5 does not reach the root circle on the tooth space's centre line: the dedendum radius "
       "must be above 1.2642"},
      {"dedendum radius 1.2649", 1573, arcGear("0.6438", "1.2649", "24"), arcGearRefs(), arcGear14Params(),
       "DedendumRadius 1.2649 leaves a root fillet of 0.0101 mm"},
      {"spline face width -12", 1594, el(1556, "1") + el(1558, "30") + el(1559, "-12"), splineRefs(), spline(20, 30),
       "FaceWidth -12"},
  };
  // The loop uses EXPECT only, so every case runs even after one fails, and the label names the
  // case in each report.
  for (const DesignCase& c : cases) {
    // message is empty when the check accepts; built tells whether the read left geometry.
    const auto [message, built] = readByType(c);
    // Testing the first character tells an expected build from an expected refusal without
    // building a string.
    if (*c.refusal == '\0') {
      EXPECT_EQ(message, "") << c.label;
      EXPECT_TRUE(built) << c.label;
    } else {
      // find rather than equality, so the expectation can be any part of the message, such as its
      // opening words.
      EXPECT_NE(message.find(c.refusal), std::string::npos) << c.label << ": " << message;
      // A refused case must leave the record without geometry, which is what the failure text
      // calls reaching the builder.
      EXPECT_FALSE(built) << c.label << " reached the builder";
    }
  }
}

// ---- whole model files ----

std::string xyz(double x, double y, double z) {
  // std::to_string prints six decimals, so xyz(22, 0, 0) gives
  // <X>22.000000</X><Y>0.000000</Y><Z>0.000000</Z>.
  return "<X>" + std::to_string(x) + "</X><Y>" + std::to_string(y) + "</Y><Z>" + std::to_string(z) + "</Z>";
}

// A full circle in the XY plane about the origin: one arc whose start and end are both (radius, 0,
// 0), with FullCircle and Sense set to 1.
std::string circle(double radius) {
  const std::string p = xyz(radius, 0, 0);
  return "<Contour><Arc><StartPoint>" + p + "</StartPoint><EndPoint>" + p + "</EndPoint><Center>" + xyz(0, 0, 0) +
         "</Center><Normal>" + xyz(0, 0, 1) + "</Normal><Radius>" + std::to_string(radius) +
         "</Radius><FullCircle>1</FullCircle><Sense>1</Sense></Arc></Contour>";
}

// Every extrude sketches the same two circles, of radius 22 and 10, and extrudes along +Z; only
// the name, feature type and depth change. depth is text, so "nan" or "1e999" can be written as it
// is.
std::string extrude(const std::string& name, const char* type, const std::string& depth) {
  return "<FeatureItem><Name>" + name + "</Name><FeatureType>" + type + "</FeatureType><Sketch>" + circle(22) +
         circle(10) + "</Sketch><FeatureParam><Name /><Parameters><FromSketchPlane /><Direction>" + xyz(0, 0, 1) +
         "</Direction><EndCondition><Blind>" + depth + "</Blind></EndCondition><MergeResult>1</MergeResult>"
         "</Parameters></FeatureParam></FeatureItem>";
}

// Repeats the feature named by "of" about the Z axis through the origin. Only the name, source and
// count vary, the count as text so that it can be "0" or "1000000".
std::string circularPattern(const std::string& name, const std::string& of, const std::string& count) {
  return "<FeatureItem><Name>" + name + "</Name><FeatureType>CircularPattern</FeatureType><Sketch><FeatureName>" +
         of + "</FeatureName></Sketch><FeatureParam><Name /><Parameters><Axis><Direction>" + xyz(0, 0, 1) +
         "</Direction><BasePoint>" + xyz(0, 0, 0) + "</BasePoint></Axis><InstanceCount>" + count +
         "</InstanceCount><EqualSpacing>1</EqualSpacing><Spacing>6.28318530718</Spacing>"
         "<GeometryPattern>0</GeometryPattern><MergeResult>1</MergeResult></Parameters></FeatureParam>"
         "</FeatureItem>";
}

// Two instances along -X; spacing is text, so values like "0" and "1e-300" can be written.
std::string linearPattern(const std::string& name, const std::string& of, const std::string& spacing) {
  return "<FeatureItem><Name>" + name + "</Name><FeatureType>LinearPattern</FeatureType><Sketch><FeatureName>" +
         of + "</FeatureName></Sketch><FeatureParam><Name /><Parameters><FirstDirection><Axis><Direction>" +
         xyz(-1, 0, 0) + "</Direction><BasePoint>" + xyz(0, 0, 0) + "</BasePoint></Axis>"
         "<InstanceCount>2</InstanceCount><Spacing>" + spacing + "</Spacing></FirstDirection>"
         "<GeometryPattern>0</GeometryPattern><MergeResult>1</MergeResult></Parameters></FeatureParam>"
         "</FeatureItem>";
}

// A spur gear of 20 teeth built as a blank, a tooth-space cut and a pattern.
struct GearModel {
  // The special section names Blank1, ToothCut1 and Pattern1 as its sub-features, the three
  // entries of features in that order; cases replace or reorder these to break the link.
  std::string special = "<Special><Name>Gear1</Name><FeatureType>SpurGear</FeatureType><Parameters><Values>"
                        "<Module>2</Module></Values><References><Teeth>z</Teeth><PressureAngle>alpha</PressureAngle>"
                        "<FaceWidth>b</FaceWidth><BoreDiameter>bore</BoreDiameter></References></Parameters>"
                        "<SubFeatures><Feature>Blank1</Feature><Feature>ToothCut1</Feature>"
                        "<Feature>Pattern1</Feature></SubFeatures></Special>";
  // Written into both value slots of the z parameter by text().
  std::string teeth = "20";
  std::string bore = "20";
  // Index 2 is the pattern of ToothCut1, which the cases replace; its count of 20 matches teeth.
  std::vector<std::string> features = {extrude("Blank1", "ExtrudeBoss", "10"),
                                       extrude("ToothCut1", "ExtrudeCut", "10"),
                                       circularPattern("Pattern1", "ToothCut1", "20")};

  // Joins the parameters, the special section and the features, in that order, into one model
  // text; teeth and bore go into both value arguments of their parameterText.
  std::string text() const {
    std::string list;
    for (const std::string& f : features) list += f;
    return modelText("<Parameters>" + parameterText("z", teeth, teeth) + parameterText("alpha", "20", "20") +
                     parameterText("b", "10", "10") + parameterText("bore", bore, bore) + "</Parameters>" +
                     special + "<FeatureList>" + list + "</FeatureList>");
  }
};

// A rack of module 2 and length 100, repeated by its linear pattern.
std::string rackModel(const std::string& spacing) {
  // Module 2, length 100 and height 10. The spacing of the linear pattern is the only argument, so
  // each rack case differs from the building one in that value alone.
  return modelText("<Parameters>" + parameterText("a", "20", "20") + parameterText("b", "20", "20") +
                   parameterText("L", "100", "100") + parameterText("H", "10", "10") +
                   "</Parameters><Special><Name>Rack1</Name><FeatureType>GearRack</FeatureType><Parameters>"
                   "<Values><Module>2</Module></Values><References>" + rackRefs() +
                   "</References></Parameters><SubFeatures><Feature>Blank1</Feature><Feature>ToothCut1</Feature>"
                   "<Feature>Pattern1</Feature></SubFeatures></Special><FeatureList>" +
                   extrude("Blank1", "ExtrudeBoss", "20") + extrude("ToothCut1", "ExtrudeCut", "20") +
                   linearPattern("Pattern1", "ToothCut1", spacing) + "</FeatureList>");
}

// A model with no parameters and no special section, only the given features in order.
std::string ordinaryModel(const std::vector<std::string>& features) {
  std::string list;
  for (const std::string& f : features) list += f;
  return modelText("<FeatureList>" + list + "</FeatureList>");
}

// Each case writes a whole model file, reads it back and runs the model check on the document;
// expected messages name the feature at fault where there is one.
TEST(ModelCheck, WholeModelsThatCannotBeBuiltAreRefused) {
  // One temporary folder serves all cases; each case writes model.xml over the previous one.
  kvxtest::TempDir dir;
  // Starts from the gear model that builds and applies one change, so each gear case differs from
  // it in a single place.
  auto gearWith = [](const std::function<void(GearModel&)>& change) {
    GearModel m;
    change(m);
    // text() is called after the change, so the changed fields reach the model text.
    return m.text();
  };
  // Three patterns of 200 each. The expected message stops at P1, whose 200 alone is already past
  // the bound of 100 that a following case names.
  const std::vector<std::string> manyPatterns = {
      extrude("Boss1", "ExtrudeBoss", "10"), circularPattern("P1", "Boss1", "200"),
      circularPattern("P2", "Boss1", "200"), circularPattern("P3", "Boss1", "200")};
  // A pattern of a pattern repeats each of its instances.
  const std::vector<std::string> patternOfPattern = {
      extrude("Boss1", "ExtrudeBoss", "10"), circularPattern("P1", "Boss1", "20"), circularPattern("P2", "P1", "24")};
  // 20 instances of Boss1, then 4 of each of those 20: 20 + 80 = 100, at the bound, so this
  // builds. With 24 instead, the count is 20 + 480 = 500, the figure in the refusal of
  // patternOfPattern.
  const std::vector<std::string> smallPatternOfPattern = {
      extrude("Boss1", "ExtrudeBoss", "10"), circularPattern("P1", "Boss1", "20"), circularPattern("P2", "P1", "4")};
  // Overlapping pins, each a feature of its own, and a pattern of the first.
  auto pins = [](int count, const std::string& instances) {
    // Disc comes first, then Pin1 to Pin<count>, then the pattern; Disc and the count pins are the
    // features besides repeats.
    std::vector<std::string> features = {extrude("Disc", "ExtrudeBoss", "10")};
    // With count 49 the model has 50 such features and builds. With 50 the 51st is Pin50, the
    // feature the refusal names, and with 399 the check stops at that same Pin50.
    for (int i = 1; i <= count; ++i) features.push_back(extrude("Pin" + std::to_string(i), "ExtrudeBoss", "5"));
    // The pattern always repeats Pin1; instances stays text.
    features.push_back(circularPattern("Pins", "Pin1", instances));
    return ordinaryModel(features);
  };
  struct Case {
    const char* label;
    // A whole model text, written to a file before it is read.
    std::string text;
    const char* refusal;  // "" when it builds
  } cases[] = {
      {"gear", GearModel().text(), ""},
      {"rack", rackModel("0.00628318531"), ""},
      {"plain part", ordinaryModel({extrude("Boss1", "ExtrudeBoss", "10")}), ""},

      {"depth nan", ordinaryModel({extrude("Boss1", "ExtrudeBoss", "nan")}), "Blind \"nan\""},
      {"depth 1e999", ordinaryModel({extrude("Boss1", "ExtrudeBoss", "1e999")}), "Blind \"1e999\""},
      {"depth 1e9", ordinaryModel({extrude("Boss1", "ExtrudeBoss", "1e9")}), "Blind \"1e9\""},
      {"parameter inf", gearWith([](GearModel& m) { m.bore = "inf"; }), "BoreDiameter inf"},
      {"gear of a million teeth", gearWith([](GearModel& m) { m.teeth = "1000000"; }), "Teeth 1000000"},
      {"gear bore wider than its tip", gearWith([](GearModel& m) { m.bore = "50"; }), "BoreDiameter 50"},
      {"pattern of itself", gearWith([](GearModel& m) { m.features[2] = circularPattern("Pattern1", "Pattern1", "20"); }),
       "Pattern1 names itself"},
      {"pattern of a missing feature",
       gearWith([](GearModel& m) { m.features[2] = circularPattern("Pattern1", "ToothCut9", "20"); }),
       "names \"ToothCut9\", which no feature before it makes"},
      {"pattern of a later feature",
       gearWith([](GearModel& m) { std::swap(m.features[1], m.features[2]); }), "names \"ToothCut1\""},
      {"pattern of a million", ordinaryModel({extrude("Boss1", "ExtrudeBoss", "10"), circularPattern("P1", "Boss1", "1000000")}),
       "P1: InstanceCount 1000000"},
      {"pattern of none", ordinaryModel({extrude("Boss1", "ExtrudeBoss", "10"), circularPattern("P1", "Boss1", "0")}),
       "P1: InstanceCount 0"},
      {"empty special section", gearWith([](GearModel& m) { m.special = "<Special />"; }), "holds no model"},
      {"special section of no known kind",
       gearWith([](GearModel& m) { m.special = "<Special><FeatureType>Sprocket</FeatureType></Special>"; }),
       "holds no model"},
      {"special section without values",
       gearWith([](GearModel& m) { m.special = "<Special><FeatureType>SpurGear</FeatureType></Special>"; }),
       "Module 0"},
      {"special section naming no feature",
       gearWith([](GearModel& m) {
         // find locates the sub-feature list, and npos as count replaces to the end of the text,
         // so the closing </Special> tag goes too and is written back with the new list.
         m.special.replace(m.special.find("<SubFeatures>"), std::string::npos,
                           "<SubFeatures><Feature>Other</Feature></SubFeatures></Special>");
       }),
       "names no feature of the feature list"},
      {"rack spacing 1e-300", rackModel("1e-300"), "Spacing 1e-300"},
      {"rack spacing 0", rackModel("0"), "Spacing 0"},
      {"patterns past the build's bound", ordinaryModel(manyPatterns), "P1: the model repeats features 200 times"},
      {"a pattern of a pattern past the bound", ordinaryModel(patternOfPattern),
       "P2: the model repeats features 500 times in all; at most 100"},
      {"a gear's pattern of its 200 teeth",
       gearWith([](GearModel& m) {
         // The case expects this to build, although 200 repeats is past the bound of 100 named in
         // the refusal of patternOfPattern.
         m.teeth = "200";
         m.features[2] = circularPattern("Pattern1", "ToothCut1", "200");
       }),
       ""},
      {"a pattern of a pattern", ordinaryModel(smallPatternOfPattern), ""},
      {"50 features and a pattern of 100", pins(49, "100"), ""},
      {"51 features", pins(50, "2"), "Pin50: the model has more than 50 features besides its repeats"},
      {"492 pins in 500 steps", pins(399, "100"), "Pin50: the model has more than 50 features"},
      {"a gear's sub-features and 50 features",
       gearWith([](GearModel& m) {
         // The case expects a build, although the model then holds 52 extrudes, two of them the
         // gear's sub-features.
         for (int i = 1; i <= 50; ++i) m.features.push_back(extrude("Pin" + std::to_string(i), "ExtrudeBoss", "5"));
       }),
       ""},
      {"pattern of 201", ordinaryModel({extrude("Boss1", "ExtrudeBoss", "10"), circularPattern("P1", "Boss1", "201")}),
       "P1: InstanceCount 201 is not from 1 to 200"},
  };
  for (const Case& c : cases) {
    // A fresh document for each case, so nothing read for one case carries into the next.
    KVXXMLOperation document;
    // Reading must succeed for every case, refused or not: each text is well-formed, so the
    // refusal has to come from KVXCheckModel.
    ASSERT_TRUE(document.ReadXML(writeModel(dir, "model.xml", c.text))) << c.label;
    // The check runs on the document just read; an empty message means the model is accepted.
    const std::string message = KVXCheckModel(document);
    // The same rule as in the design test: an empty expectation demands an empty message, and any
    // other must appear within it.
    if (*c.refusal == '\0')
      EXPECT_EQ(message, "") << c.label;
    else
      EXPECT_NE(message.find(c.refusal), std::string::npos) << c.label << ": " << message;
  }
}

}  // namespace
}  // namespace featstore_test
