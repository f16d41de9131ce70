#include "modeler/featstore/KVXModelCheck.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "modeler/featstore/KVXRecords.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/KVXSpecialModels.h"
#include "modeler/featstore/KVXXMLOperation.h"
#include "modeler/geometry/toothgen/toothgen.h"

using namespace KVXModelLimits;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180.0;

std::string nameOf(unsigned id) { return KVXResourceString(id).c_str(); }

std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The first refusal of a check; each test answers true when the value passes.
class Refusal {
 public:
  bool refuse(const std::string& text) {
    if (text_.empty()) text_ = text;
    return false;
  }
  bool refuseValue(unsigned id, double value, const std::string& reason) {
    return refuse(nameOf(id) + " " + number(value) + " " + reason);
  }

  bool finite(unsigned id, double value) {
    return std::isfinite(value) || refuseValue(id, value, "is not a finite number");
  }
  // A design length in millimetres.
  bool length(unsigned id, double value) {
    if (!finite(id, value)) return false;
    if (!(value >= kMinLength) || value > kMaxLength)
      return refuseValue(id, value, "is not a length from " + number(kMinLength) + " to " +
                                        number(kMaxLength) + " mm");
    return true;
  }
  // A length that may also be 0 (a part without that feature).
  bool lengthOrNone(unsigned id, double value) { return value == 0 || length(id, value); }
  // The module of a toothed part; `least` is the floor of its kind.
  bool module(unsigned id, double value, double least = kMinModule) {
    if (!finite(id, value)) return false;
    if (!(value >= least && value <= kMaxModule))
      return refuseValue(id, value, "is not a module from " + number(least) + " to " + number(kMaxModule) +
                                        (value < least ? " mm (the geometry kernel cannot build smaller teeth)"
                                                       : " mm"));
    return true;
  }
  bool teeth(unsigned id, int value, int most = kMaxTeeth) {
    if (value < kMinTeeth || value > most)
      return refuseValue(id, value, "is not a tooth count from " + std::to_string(kMinTeeth) + " to " +
                                        std::to_string(most));
    return true;
  }
  // An angle in degrees strictly between low and high.
  bool angleBetween(unsigned id, double value, double low, double high) {
    if (!finite(id, value)) return false;
    if (!(value > low && value < high))
      return refuseValue(id, value, "is not an angle between " + number(low) + " and " + number(high) + " degrees");
    return true;
  }
  // A value from low to high: `what` and `unit` name it in the refusal ("an
  // angle", " degrees").
  bool fromTo(unsigned id, double value, double low, double high, const char* what, const char* unit = "") {
    if (!finite(id, value)) return false;
    if (!(value >= low && value <= high))
      return refuseValue(id, value,
                         std::string("is not ") + what + " from " + number(low) + " to " + number(high) + unit);
    return true;
  }
  // A pressure angle that the builder carries without drawing it: none
  // given (0), or one of the standard range.
  bool pressureAngle(unsigned id, double value) {
    if (!finite(id, value)) return false;
    if (!(value == 0 || (value >= kMinPressureAngle && value <= kMaxPressureAngle)))
      return refuseValue(id, value, "is not 0 (none) or an angle from " + number(kMinPressureAngle) + " to " +
                                        number(kMaxPressureAngle) + " degrees");
    return true;
  }
  // A helical tooth's helix angle: from a floor to the steepest of the
  // catalogue. The floor, measured on the 14-tooth gear of module 2 with its
  // tooth spaces cut in millimetres: from 0.003 to 0.02 degrees the pattern
  // of the nearly straight spaces leaves a sliver on a tooth top and the
  // root rounding makes nothing; from 0.05 degrees up every space is cut
  // and rounded where it also turns enough over the face (kMinHelicalTurn).
  // A helical gear of a hundredth of a degree is no catalogue part; its
  // tooth is straight within 4 micrometres over 10 mm.
  bool helixAngle(unsigned id, double value) {
    if (!finite(id, value)) return false;
    if (!(value >= kMinHelixAngle && value <= kMaxHelixAngle))
      return refuseValue(id, value, "is not an angle from " + number(kMinHelixAngle) + " to " +
                                        number(kMaxHelixAngle) + " degrees");
    return true;
  }
  bool below(unsigned id, double value, double limit, const char* what) {
    return value < limit || refuseValue(id, value, std::string("is not below ") + what + " " + number(limit));
  }
  bool above(unsigned id, double value, double limit, const char* what) {
    return value > limit || refuseValue(id, value, std::string("is not above ") + what + " " + number(limit));
  }
  // A length along the part against the part's diameter.
  bool inProportion(unsigned id, double value, double diameter, double aspect = kMaxAspect) {
    return value <= aspect * diameter ||
           refuseValue(id, value, "is more than " + number(aspect) + " times the part's diameter " +
                                      number(diameter));
  }

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

bool isHelicalForm(int type) { return type == KVX_HELICAL_GEAR || type == KVX_ARC_HELICAL_GEAR; }

bool checkRack(const KVXGearData& g, Refusal& r) {
  const double pitch = kPi * g.m_dModule;
  // The tooth space's flanks meet above its bottom arc unless tan(alpha) <
  // pi/4: the space is half a pitch wide on the pitch line.
  const double steepest = std::atan(kPi / 4) / kDegree;
  return r.module(1556, g.m_dModule) && r.angleBetween(1558, g.m_dPressureAngle, 0, steepest) &&
         r.length(1548, g.m_dRackLength) && r.length(1499, g.m_dRackHeight) &&
         r.length(1559, g.m_dFaceWidth) &&
         (g.m_dRackLength >= pitch ||
          r.refuseValue(1548, g.m_dRackLength, "is shorter than one tooth pitch " + number(pitch))) &&
         (g.m_dRackLength / pitch <= kMaxTeeth ||
          r.refuseValue(1548, g.m_dRackLength, "holds more than " + std::to_string(kMaxTeeth) + " teeth")) &&
         r.above(1499, g.m_dRackHeight, 2.25 * g.m_dModule, "the tooth depth") &&
         r.inProportion(1559, g.m_dFaceWidth, g.m_dRackLength, kMaxGearAspect);
}

// A length of the tooth outline, to the micrometre.
std::string millimetres(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f mm", value);
  return text;
}

// A short length to a tenth of a micrometre.
std::string microns(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.5f mm", value);
  return text;
}

// The double circular-arc tooth space's root as the builder draws it: the
// root fillet touches the root circle on the space's centre line and the
// dedendum circle below the dedendum arc's contact point. Too small a
// radius leaves the dedendum circle short of the root circle there (no
// fillet touches both); too small an offset or too large a radius or
// contact angle swells the fillet up to the contact point and past it (the
// outline would cross itself). Short of that the dedendum arc or the fillet
// may still be shorter than the kernel sweeps.
bool checkArcToothRoot(const KVXGearData& g, Refusal& r) {
  StructDoubleCircularGearData design{g.m_dModule,    g.m_nTeeth,
                                      g.m_dPressureAngle, g.m_dHelixAngle,
                                      g.m_bRightHand, g.m_dFaceWidth,
                                      g.m_dBoreDiameter, g.m_dDedendumOffsetFactor,
                                      g.m_dDedendumRadiusFactor, g.m_dDedendumAngle};
  DoubleCircularRoot root{};
  if (!doubleCircularRoot(&design, &root))
    return r.refuse("the double circular-arc tooth space cannot be drawn from its design values");
  const std::string others = " (DedendumOffset " + number(g.m_dDedendumOffsetFactor) + ", DedendumRadius " +
                             number(g.m_dDedendumRadiusFactor) + ", DedendumAngle " + number(g.m_dDedendumAngle) +
                             ")";
  if (std::isnan(root.dedendumArc))
    return r.refuseValue(1633, g.m_dDedendumRadiusFactor,
                         "does not reach the root circle on the tooth space's centre line: the dedendum radius "
                         "must be above " + number(root.reach / g.m_dModule) + " here");
  if (!(root.dedendumArc >= kMinToothEdge))
    return r.refuseValue(1632, g.m_dDedendumOffsetFactor,
                         "leaves a dedendum arc of " + millimetres(root.dedendumArc) +
                             " from its contact point down to the root fillet" + others +
                             "; the geometry kernel cuts the tooth space from " + millimetres(kMinToothEdge));
  if (!(root.filletArc >= kMinToothEdge))
    return r.refuseValue(1633, g.m_dDedendumRadiusFactor,
                         "leaves a root fillet of " + millimetres(root.filletArc) + others +
                             "; the geometry kernel cuts the tooth space from " + millimetres(kMinToothEdge));
  return true;
}

bool checkGear(const KVXGearData& g, Refusal& r) {
  const int type = g.m_nDataType;
  if (!r.finite(1558, g.m_dPressureAngle)) return false;
  if (type == KVX_GEAR_RACK) return checkRack(g, r);
  // The pressure angle is carried, not drawn (the flanks are arcs through
  // fixed points), but a gear has one of the standard range.
  if (!(r.module(1556, g.m_dModule, isHelicalForm(type) ? kMinCurvedModule : kMinModule) &&
        r.teeth(1557, g.m_nTeeth, isHelicalForm(type) ? kMaxCurvedTeeth : kMaxTeeth) &&
        r.pressureAngle(1558, g.m_dPressureAngle) && r.length(1559, g.m_dFaceWidth) &&
        r.length(1560, g.m_dBoreDiameter)))
    return false;
  if (type == KVX_SPUR_GEAR && g.m_nTeeth < kMinSpurTeeth)
    return r.refuseValue(1557, g.m_nTeeth,
                         "is below " + std::to_string(kMinSpurTeeth) +
                             " for a spur gear (fewer tooth spaces cut into one another)");
  // The lead of a helical tooth is pi d / tan(beta): a helix angle of 0 has
  // none, and towards 90 degrees the gear grows without bound.
  if (isHelicalForm(type) &&
      !(r.helixAngle(1561, g.m_dHelixAngle) &&
        (g.m_dFaceWidth <= kMaxHelicalFaceModules * g.m_dModule ||
         r.refuseValue(1559, g.m_dFaceWidth,
                       "is more than " + number(kMaxHelicalFaceModules) + " modules for a helical tooth"))))
    return false;
  if (isHelicalForm(type)) {
    // The rounded tooth space's turn over the face; the pitch radius is
    // m z / (2 cos beta).
    const double turn = 2 * g.m_dFaceWidth * std::sin(g.m_dHelixAngle * kDegree) / (g.m_dModule * g.m_nTeeth);
    if (type == KVX_HELICAL_GEAR && !(turn >= kMinHelicalTurn))
      return r.refuseValue(1559, g.m_dFaceWidth,
                           "turns the tooth space " + number(turn) + " rad about the axis at a helix angle of " +
                               number(g.m_dHelixAngle) + " degrees; the geometry kernel sweeps it from " +
                               number(kMinHelicalTurn) + " rad");
    const double twistPerWidth = std::tan(g.m_dHelixAngle * kDegree) / g.m_dModule;  // modules per mm
    const double widest = kMaxHelicalTwist / (g.m_nTeeth * twistPerWidth);
    if (!(g.m_dFaceWidth <= widest))
      return r.refuseValue(1559, g.m_dFaceWidth,
                           "is more than " + number(widest) + " mm for " + std::to_string(g.m_nTeeth) +
                               " teeth at a helix angle of " + number(g.m_dHelixAngle) +
                               " degrees (the tooth spaces twist over the face: teeth times the twist in modules at "
                               "most " + number(kMaxHelicalTwist) + ")");
  }
  if (type == KVX_ARC_HELICAL_GEAR &&
      !(r.fromTo(1632, g.m_dDedendumOffsetFactor, kMinDedendumFactor, kMaxDedendumOffsetFactor, "a factor") &&
        r.fromTo(1633, g.m_dDedendumRadiusFactor, kMinDedendumFactor, kMaxDedendumRadiusFactor, "a factor") &&
        r.fromTo(1634, g.m_dDedendumAngle, kMinDedendumAngle, kMaxDedendumAngle, "an angle", " degrees") &&
        checkArcToothRoot(g, r)))
    return false;

  const double m = g.m_dModule;
  const double d = isHelicalForm(type) ? m * g.m_nTeeth / std::cos(g.m_dHelixAngle * kDegree) : m * g.m_nTeeth;
  if (type == KVX_INTERNAL_GEAR) {
    // The bore value is the ring's outer circle, outside the tooth roots.
    const double root = m * (g.m_nTeeth + 2.5);
    return r.above(1560, g.m_dBoreDiameter, root, "the root diameter") &&
           r.inProportion(1559, g.m_dFaceWidth, g.m_dBoreDiameter, kMaxGearAspect);
  }
  const double root = type == KVX_ARC_HELICAL_GEAR ? d - 2.2 * m : d - 2.5 * m;
  const double tip = type == KVX_ARC_HELICAL_GEAR ? d + 1.8 * m : d + 2 * m;
  return r.below(1560, g.m_dBoreDiameter, root, "the root diameter") &&
         r.inProportion(1559, g.m_dFaceWidth, tip, kMaxGearAspect);
}

bool checkBevelGear(const KVXBevelGearData& g, Refusal& r) {
  if (!(r.module(1556, g.m_dModule, kMinCurvedModule) && r.teeth(1557, g.m_nTeeth, kMaxCurvedTeeth) &&
        r.teeth(1575, g.m_nMatingTeeth, kMaxCurvedTeeth) && r.length(1559, g.m_dFaceWidth) &&
        r.lengthOrNone(1560, g.m_dBoreDiameter) && r.pressureAngle(1558, g.m_dPressureAngle)))
    return false;
  if (g.m_nDataType == KVX_HELICAL_BEVEL_GEAR && !r.helixAngle(1561, g.m_dHelixAngle)) return false;
  // Pitch cone and cone distance; the small end lies a face width nearer the
  // apex, and every size there is (R - b) / R of the large end's.
  const double delta = g.PitchConeAngle();
  const double d = g.m_dModule * g.m_nTeeth;
  const double coneDistance = g.ConeDistance();
  if (!(g.m_dFaceWidth <= kMaxBevelFaceRatio * coneDistance ||
        r.refuseValue(1559, g.m_dFaceWidth, "is more than a third of the cone distance " + number(coneDistance))))
    return false;
  const double smallRoot = (d - 5 * g.m_dModule * std::cos(delta)) * (coneDistance - g.m_dFaceWidth) / coneDistance;
  // Without a bore (0) the blank's section reaches the axis.
  return r.below(1560, g.m_dBoreDiameter, smallRoot, "the root diameter at the small end");
}

bool checkBevelArcGear(const KVXBevelArcGearData& g, Refusal& r) {
  // Its geometry comes from its sub-features; the teeth make its pattern.
  return r.module(1556, g.m_dModule, kMinCurvedModule) && r.teeth(1557, g.m_nTeeth, kMaxCurvedTeeth) &&
         r.teeth(1575, g.m_nMatingTeeth, kMaxCurvedTeeth) && r.finite(1559, g.m_dFaceWidth) && r.finite(1558, g.m_dPressureAngle) &&
         r.finite(1560, g.m_dBoreDiameter) && r.finite(1576, g.m_dArcValue);
}

bool checkCylSpline(const KVXCylInvoluteSplinesData& s, Refusal& r) {
  KVXSplineCoefficients row{};
  if (!KVXSplineCoefficientsOf(s.m_nDataType, row)) return r.refuse("the spline's type is not known");
  const bool internal = s.m_nDataType <= KVX_INTERNAL_SPLINE_D;
  // The face width is carried, not drawn.
  if (!(r.module(1556, s.m_dModule) && r.teeth(1557, s.m_nTeeth) && r.angleBetween(1558, s.m_dPressureAngle, 0, 45.0001) &&
        r.length(1548, s.m_dLength) && r.lengthOrNone(1559, s.m_dFaceWidth) &&
        (!internal || r.length(1560, s.m_dWallThickness))))
    return false;
  const double major = s.m_dModule * (s.m_nTeeth + row.m_dMajorFactor);
  return r.inProportion(1548, s.m_dLength, major + (internal ? 2 * s.m_dWallThickness : 0));
}

bool checkConicalSpline(const KVXConicalInvoluteSplineData& s, Refusal& r) {
  const bool internal = s.m_nDataType == KVX_CONICAL_INTERNAL_SPLINE;
  if (!(r.module(1556, s.m_dModule) && r.teeth(1557, s.m_nTeeth, kMaxConicalTeeth) && r.angleBetween(1558, s.m_dPressureAngle, 0, 45.0001) &&
        r.length(1548, s.m_dLength) && r.lengthOrNone(1577, s.m_dConeDiameter)))
    return false;
  const double major = s.m_dModule * (s.m_nTeeth + (internal ? 1.2 : 0.8));
  if (!internal) return r.inProportion(1548, s.m_dLength, major);
  // Hubs whose tooth spaces lean into one another inside the bore: their
  // cut costs more than their number.
  const bool steep = s.m_dPressureAngle < kMinLeaningHubAngle;
  if (s.m_dPressureAngle < kLeaningHubAngle) {
    const int most = steep ? kMaxSteepHubTeeth : kMaxLeaningHubTeeth;
    if (s.m_nTeeth > most)
      return r.refuseValue(1557, s.m_nTeeth,
                           "is more than " + std::to_string(most) + " for a conical hub of pressure angle " +
                               (steep ? "below " + number(kMinLeaningHubAngle)
                                      : number(kMinLeaningHubAngle) + " to below " + number(kLeaningHubAngle)) +
                               " degrees (its tooth spaces lean into one another, and their cut takes too long)");
  }
  // The hub's bore at the cone's start lies inside the hub.
  const double outer = major + 2 * s.m_dWallThickness;
  return r.length(1560, s.m_dWallThickness) && r.length(1577, s.m_dConeDiameter) &&
         r.below(1577, s.m_dConeDiameter, outer, "the hub's outer diameter") &&
         r.inProportion(1548, s.m_dLength, outer);
}

bool checkSpring(const KVXSpringData& s, Refusal& r) {
  const double d = s.m_dWireDiameter, D = s.m_dMeanDiameter, n = s.m_dActiveCoils, H0 = s.m_dFreeLength;
  if (!(r.length(1615, d) && r.length(1616, D) && r.length(1618, H0) && r.finite(1617, n) &&
        r.finite(1619, s.m_dExtraValue)))
    return false;
  const bool extension = s.m_nDataType == KVX_EXTENSION_SPRING_A || s.m_nDataType == KVX_EXTENSION_SPRING_B;
  const double thinnest = extension ? kMinExtensionWireDiameter : kMinWireDiameter;
  if (!(d >= thinnest))
    return r.refuseValue(1615, d, "is below " + number(thinnest) + " mm (the geometry kernel cannot build thinner wire)");
  if (!(n > 0) || n > kMaxCoils)
    return r.refuseValue(1617, n, "is not a coil count above 0 and at most " + number(kMaxCoils));
  if (!r.inProportion(1618, H0, D, kMaxSpringAspect)) return false;
  // The fourth value is carried, not drawn: a size of the spring at most.
  if (!(s.m_dExtraValue >= 0 && s.m_dExtraValue <= H0))
    return r.refuseValue(1619, s.m_dExtraValue, "is not from 0 to the free length " + number(H0));
  // The swept wire meets the next coil where the pitch is not above the
  // profile's diameter: the free length must be above that solid length.
  double solid = 0;
  switch (s.m_nDataType) {
    case KVX_COMPRESSION_SPRING_A:
    case KVX_COMPRESSION_SPRING_B: {
      if (!r.below(1615, d, D, "the mean diameter")) return false;
      // The closed ends take k/4 of the body's turns away from it.
      const double k = s.m_nDataType == KVX_COMPRESSION_SPRING_B ? 4 : 1;
      if (!(4 * n > k)) return r.refuseValue(1617, n, "leaves no body between the closed ends");
      solid = 2 * d + n * d / (1 - k / (4 * n));
      break;
    }
    case KVX_EXTENSION_SPRING_A: {
      // The loops leave the coil 1.5 d off its axis plane, inside its radius.
      if (!r.below(1615, d, D / 3, "a third of the mean diameter")) return false;
      const double turnsLost = std::asin(3 * d / D) / kPi;
      if (!(n > turnsLost)) return r.refuseValue(1617, n, "leaves no coil between the loops");
      solid = D - d + 0.9 * d * (n - turnsLost);
      break;
    }
    case KVX_EXTENSION_SPRING_B:
      if (!r.below(1615, d, D, "the mean diameter")) return false;
      solid = 2 * D - d + 0.85 * d * n;
      break;
    default:
      return r.refuse("the spring's type is not known");
  }
  return r.above(1618, H0, solid, "the solid length");
}

bool checkSpecial(const KVXSpecialModelData& record, Refusal& r) {
  if (auto* g = dynamic_cast<const KVXGearData*>(&record)) return checkGear(*g, r);
  if (auto* g = dynamic_cast<const KVXBevelGearData*>(&record)) return checkBevelGear(*g, r);
  if (auto* g = dynamic_cast<const KVXBevelArcGearData*>(&record)) return checkBevelArcGear(*g, r);
  if (auto* s = dynamic_cast<const KVXCylInvoluteSplinesData*>(&record)) return checkCylSpline(*s, r);
  if (auto* s = dynamic_cast<const KVXConicalInvoluteSplineData*>(&record)) return checkConicalSpline(*s, r);
  if (auto* s = dynamic_cast<const KVXSpringData*>(&record)) return checkSpring(*s, r);
  return r.refuse("the special model is of no known kind");
}

// ---- the document ----

// Elements whose text is a name, a version or a time, not a number.
bool holdsText(const char* element) {
  static const unsigned ids[] = {1425, 1457, 1458, 1406, 1470, 1508, 1533, 1539, 1555};
  for (unsigned id : ids)
    if (std::strcmp(element, KVXResourceString(id).c_str()) == 0) return true;
  for (const char* header : {"Source", "Version", "Type", "Time"})
    if (std::strcmp(element, header) == 0) return true;
  return false;
}

// Sections that hold only names: the feature table, the references to
// parameters and the sub-feature names.
bool holdsNames(const char* element) {
  for (unsigned id : {1404u, 1567u, 1568u})
    if (std::strcmp(element, KVXResourceString(id).c_str()) == 0) return true;
  return false;
}

// Every text of the tree as the readers take it (atof): finite and of a size
// a part can have. Walked without recursion.
bool checkNumbers(TiXmlNode* root, Refusal& r) {
  TiXmlNode* node = root;
  while (node != nullptr) {
    TiXmlElement* element = node->ToElement();
    bool descend = element != nullptr && !holdsNames(element->Value());
    if (TiXmlText* text = node->ToText()) {
      TiXmlNode* parent = node->Parent();
      if (parent != nullptr && !holdsText(parent->Value())) {
        const double value = std::strtod(text->Value(), nullptr);
        if (!std::isfinite(value) || std::fabs(value) > kMaxMagnitude)
          return r.refuse(std::string(parent->Value()) + " \"" + std::string(text->ValueStr(), 0, 40) +
                          "\" is not a number from -" + number(kMaxMagnitude) + " to " + number(kMaxMagnitude));
      }
    }
    // Pre-order: the first child, else the next sibling of the node or of
    // its nearest ancestor below the root.
    TiXmlNode* next = descend ? node->FirstChild() : nullptr;
    while (next == nullptr && node != root) {
      next = node->NextSibling();
      if (next == nullptr) node = node->Parent();
    }
    node = next;
  }
  return true;
}

// The features named, each made before the owner; `made` holds what each
// feature made puts into the part (1, or the instances of a repeat).
bool namesMadeBefore(const std::string& owner, const std::vector<std::string>& names,
                     const std::map<std::string, long long>& made, long long& repeated, Refusal& r) {
  for (const std::string& name : names) {
    if (name == owner) return r.refuse(owner + " names itself as a feature to repeat");
    const auto found = made.find(name);
    if (found == made.end()) return r.refuse(owner + " names \"" + name + "\", which no feature before it makes");
    repeated += found->second;
  }
  return true;
}

bool groupsMadeBefore(const std::string& owner, const std::vector<std::vector<std::string>>& groups,
                      const std::map<std::string, long long>& made, long long& repeated, Refusal& r) {
  for (const std::vector<std::string>& group : groups)
    if (!namesMadeBefore(owner, group, made, repeated, r)) return false;
  return true;
}

bool countInRange(const std::string& owner, const char* what, long long value, long long low, Refusal& r) {
  if (value < low || value > kMaxInstances)
    return r.refuse(owner + ": " + what + " " + std::to_string(value) + " is not from " + std::to_string(low) +
                    " to " + std::to_string(kMaxInstances));
  return true;
}

bool isSpecialStep(const KVXXMLOperation& document, const KVXBaseData& record) {
  const auto* special = dynamic_cast<const KVXSpecialModelData*>(document.m_pSpecialModel);
  return special != nullptr && std::find(special->m_featureNames.begin(), special->m_featureNames.end(),
                                         record.m_strName) != special->m_featureNames.end();
}

bool isRepeat(const KVXBaseData& record) {
  return dynamic_cast<const KVXCirPatternData*>(&record) != nullptr ||
         dynamic_cast<const KVXLPatternData*>(&record) != nullptr ||
         dynamic_cast<const KVXMirrorData*>(&record) != nullptr ||
         dynamic_cast<const KVXMoveCopyData*>(&record) != nullptr;
}

// What one ordinary record puts into the part, in CAD steps (1, or its
// instances times what the features it repeats put in), after checking the
// features it names; -1 when refused.
long long recordSteps(const KVXBaseData& record, const std::map<std::string, long long>& made, Refusal& r) {
  const std::string& name = record.m_strName;
  long long repeated = 0;
  auto named = [&](int layout, const std::vector<std::string>& names,
                   const std::vector<std::vector<std::string>>& groups) {
    return layout == 1 ? namesMadeBefore(name, names, made, repeated, r)
                       : groupsMadeBefore(name, groups, made, repeated, r);
  };
  if (auto* p = dynamic_cast<const KVXCirPatternData*>(&record)) {
    if (!countInRange(name, "InstanceCount", p->m_nCount, 1, r)) return -1;
    return named(p->m_nNameLayout, p->m_vecFeatureNames, p->m_vecNameGroups) ? p->m_nCount * std::max(1LL, repeated)
                                                                               : -1;
  }
  if (auto* p = dynamic_cast<const KVXLPatternData*>(&record)) {
    long long instances = 1;
    for (const KVXLPatternDir& dir : p->m_vecDirections) {
      if (!countInRange(name, "InstanceCount", dir.m_nCount, 1, r)) return -1;
      instances *= dir.m_nCount;
    }
    if (!countInRange(name, "instances", instances, 1, r)) return -1;
    return named(p->m_nNameLayout, p->m_vecFeatureNames, p->m_vecNameGroups) ? instances * std::max(1LL, repeated)
                                                                             : -1;
  }
  if (auto* p = dynamic_cast<const KVXMirrorData*>(&record))
    return named(p->m_nNameLayout, p->m_vecFeatureNames, p->m_vecNameGroups) ? std::max(1LL, repeated) : -1;
  if (auto* p = dynamic_cast<const KVXMoveCopyData*>(&record)) {
    const long long copies = p->m_bOption1531 ? p->m_nOption1532 : 0;
    if (p->m_bOption1531 && !countInRange(name, "CopyCount", copies, 0, r)) return -1;
    return groupsMadeBefore(name, p->m_vecNameGroups, made, repeated, r) ? 1 + copies * std::max(1LL, repeated) : -1;
  }
  return 1;
}

// CAD steps of the special model's repeated part: its teeth or coils.
long long specialSteps(const KVXSpecialModelData& record, const std::vector<KVXBaseData*>& records, Refusal& r) {
  if (auto* g = dynamic_cast<const KVXGearData*>(&record)) {
    if (g->m_nDataType != KVX_GEAR_RACK) return g->m_nTeeth;
    // The rack repeats its space by the spacing of the model's first linear
    // pattern over its length.
    for (const KVXBaseData* b : records) {
      auto* p = dynamic_cast<const KVXLPatternData*>(b);
      if (p == nullptr || p->m_vecDirections.empty()) continue;
      const double spacing = p->m_vecDirections[0].m_dSpacing;
      const double teeth = g->m_dRackLength * 0.001 / spacing + 1;
      if (spacing > 0 && teeth <= kMaxTeeth) return static_cast<long long>(teeth);
      r.refuse(p->m_strName + ": Spacing " + number(spacing) + " does not repeat the rack's tooth 1 to " +
               std::to_string(kMaxTeeth) + " times over its length");
      return -1;
    }
    return 0;
  }
  if (auto* g = dynamic_cast<const KVXBevelGearData*>(&record)) return g->m_nTeeth;
  if (auto* g = dynamic_cast<const KVXBevelArcGearData*>(&record)) return g->m_nTeeth;
  if (auto* s = dynamic_cast<const KVXCylInvoluteSplinesData*>(&record)) return s->m_nTeeth;
  if (auto* s = dynamic_cast<const KVXConicalInvoluteSplineData*>(&record)) return s->m_nTeeth;
  if (auto* s = dynamic_cast<const KVXSpringData*>(&record)) return static_cast<long long>(std::ceil(s->m_dActiveCoils)) + 2;
  return 0;
}

bool checkSpecialSection(const KVXXMLOperation& document, Refusal& r) {
  TiXmlNode* root = document.m_parser.root();
  const bool hasSection = root != nullptr && root->FirstChildElement(KVXResourceString(1570)) != nullptr;
  const auto* special = dynamic_cast<const KVXSpecialModelData*>(document.m_pSpecialModel);
  if (special == nullptr) return !hasSection || r.refuse("the Special section holds no model of a known kind");
  if (!checkSpecial(*special, r)) return false;
  if (special->m_bBuildFailed) return r.refuse("the special model's geometry cannot be made from its design values");
  // Its sub-features are what build it: without one of them in the feature
  // list, the list's stand-in sketches would be built instead.
  for (const std::string& name : special->m_featureNames)
    for (const KVXBaseData* record : document.m_records)
      if (record != nullptr && record->m_strName == name) return true;
  return r.refuse("the Special section names no feature of the feature list");
}

// The helical gear's root fillet (a record among its sub-features) must fit
// the root of its tooth space.
bool checkRootFillet(const KVXXMLOperation& document, Refusal& r) {
  const auto* gear = dynamic_cast<const KVXGearData*>(document.m_pSpecialModel);
  if (gear == nullptr || gear->GetDataType() != KVX_HELICAL_GEAR) return true;
  for (const KVXBaseData* record : document.m_records) {
    const auto* fillet = dynamic_cast<const KVXFilletData*>(record);
    if (fillet == nullptr || !(fillet->m_dRadius > 0) ||
        std::find(gear->m_featureNames.begin(), gear->m_featureNames.end(), fillet->m_strName) ==
            gear->m_featureNames.end())
      continue;
    const StructHelicalGearData design{gear->m_dModule,   gear->m_nTeeth,     gear->m_dPressureAngle,
                                       gear->m_dHelixAngle, gear->m_bRightHand, gear->m_dFaceWidth,
                                       gear->m_dBoreDiameter};
    const double radius = fillet->m_dRadius * 1000;
    double left = 0;
    if (helicalRootLeft(&design, radius, &left) && left < kMinRootStrip)
      return r.refuse(fillet->m_strName + ": Radius " + millimetres(radius) + " leaves " + microns(left) +
                      " of root between the fillets of the tooth space's two corners; the geometry kernel "
                      "rounds them from " + microns(kMinRootStrip));
  }
  return true;
}

}  // namespace

std::string KVXCheckSpecialModel(const KVXSpecialModelData& record) {
  Refusal r;
  checkSpecial(record, r);
  return r.text();
}

std::string KVXCheckModel(const KVXXMLOperation& document) {
  Refusal r;
  // The design values first: their check names them best.
  if (!checkSpecialSection(document, r) || !checkRootFillet(document, r)) return r.text();
  if (TiXmlNode* root = document.m_parser.root(); root != nullptr && !checkNumbers(root, r)) return r.text();

  std::map<std::string, long long> made;
  long long steps = 0, repeats = 0, features = 0;
  for (const KVXBaseData* record : document.m_records) {
    if (record == nullptr) continue;
    const long long own = recordSteps(*record, made, r);
    if (own < 0) return r.text();
    steps += own;
    if (!isRepeat(*record) && !isSpecialStep(document, *record) && ++features > kMaxFeatures)
      return record->m_strName + ": the model has more than " + std::to_string(kMaxFeatures) +
             " features besides its repeats";
    // Every repeat joins its instances to the part, and each join costs the
    // kernel more the more instances the part holds already. The special
    // model builds its own repeats from its teeth.
    if (isRepeat(*record) && !isSpecialStep(document, *record) && (repeats += own) > kMaxRepeats)
      return record->m_strName + ": the model repeats features " + std::to_string(repeats) +
             " times in all; at most " + std::to_string(kMaxRepeats);
    // Steps beyond the bound end the count before a repeat of repeats can
    // overflow it.
    if (steps > kMaxBuildSteps) break;
    made[record->m_strName] = own;
  }
  if (const auto* special = dynamic_cast<const KVXSpecialModelData*>(document.m_pSpecialModel)) {
    const long long own = specialSteps(*special, document.m_records, r);
    if (own < 0) return r.text();
    steps += own;
  }
  if (steps > kMaxBuildSteps)
    return "the model asks for " + std::to_string(steps) + " CAD steps (features, instances, teeth and coils); at most " +
           std::to_string(kMaxBuildSteps);
  return std::string();
}
