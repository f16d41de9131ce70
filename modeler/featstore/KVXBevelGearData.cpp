/*
 * Special records of two bevel gears. ReadXML finds the special element, sets the name and a data
 * type chosen by the element's id, reads literal and reference values and the tail, then runs
 * KVXCheckSpecialModel. Problems mark the build failed; otherwise the geometry is built.
 * KVXBevelGearData builds through toothgen and turns the returned curves into contours and an
 * axis, then frees what the builder returned. KVXBevelArcGearData builds nothing; its contours
 * come from sub-feature records through FillContourMap. WriteXML writes the values in the order
 * ReadXML reads them.
 */
#include "modeler/featstore/KVXBevelGearData.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

#include "modeler/featstore/KVXLoftData.h"
#include "modeler/featstore/KVXModelCheck.h"
#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/KVXRevolveData.h"
#include "modeler/featstore/XMLParser.h"
#include "modeler/geometry/toothgen/toothgen.h"

using namespace featstore;

// ---- KVXBevelGearData ----

KVXBevelGearData::KVXBevelGearData()
    : m_dModule(0),
      m_nTeeth(0),
      m_nMatingTeeth(0),
      m_dFaceWidth(0),
      m_dPressureAngle(0),
      m_dBoreDiameter(0),
      m_bRightHand(true),
      m_dHelixAngle(0) {
  // Straight is only the default; ReadXML may switch the type to helical from the element's id.
  m_nDataType = KVX_STRAIGHT_BEVEL_GEAR;
}

// Delegating first zeroes the design values and sets the straight type; only the parser and the
// colour flag are then set.
KVXBevelGearData::KVXBevelGearData(XMLParser* parser, bool color) : KVXBevelGearData() {
  m_pParser = parser;
  m_bColor = color;
}

KVXBevelGearData::KVXBevelGearData(const KVXBevelGearData& other) : KVXSpecialModelData(other) {
  CopyData(other);
}

KVXBevelGearData& KVXBevelGearData::operator=(const KVXBevelGearData& other) {
  if (this != &other) {
    // The special-record part is assigned before the gear fields, matching the copy constructor's
    // order.
    AssignSpecial(other);
    CopyData(other);
  }
  return *this;
}

KVXBevelGearData::~KVXBevelGearData() = default;

void KVXBevelGearData::CopyData(const KVXBevelGearData& other) {
  m_dModule = other.m_dModule;
  m_nTeeth = other.m_nTeeth;
  m_nMatingTeeth = other.m_nMatingTeeth;
  m_dFaceWidth = other.m_dFaceWidth;
  m_dPressureAngle = other.m_dPressureAngle;
  m_dBoreDiameter = other.m_dBoreDiameter;
  m_bRightHand = other.m_bRightHand;
  m_dHelixAngle = other.m_dHelixAngle;
  m_blankContours = other.m_blankContours;
  m_traceContours = other.m_traceContours;
  m_toothContours = other.m_toothContours;
  m_gearAxis = other.m_gearAxis;
}

bool KVXBevelGearData::ReadXML() {
  TiXmlNode* special = SpecialElement();
  if (special == nullptr) return false;
  XMLParser& p = *m_pParser;
  // Id 1580 selects the straight type and 1583 the helical one.
  readNameAndType(p, special, *this,
                  {{1580, KVX_STRAIGHT_BEVEL_GEAR}, {1583, KVX_HELICAL_BEVEL_GEAR}});
  // The type just read decides whether the hand and the helix angle are read.
  const bool helical = m_nDataType == KVX_HELICAL_BEVEL_GEAR;
  TiXmlNode* params = childById(p, special, 1401);
  TiXmlNode* values = childById(p, params, 1566);
  TiXmlNode* refs = childById(p, params, 1567);

  ReadLiteral(values, 1556, m_dModule);
  // The hand is read only for helical gears with a values node. Text "1" means right hand and any
  // other text left hand; if the string can't be read, the current value stays.
  if (helical && values != nullptr) {
    if (TiXmlNode* hand = findById(p, values, 1574)) {
      std::string text;
      if (p.readString(hand, text)) m_bRightHand = text == "1";
    }
  }
  ReadReference(refs, 1557, m_nTeeth);
  ReadReference(refs, 1558, m_dPressureAngle);
  ReadReference(refs, 1559, m_dFaceWidth);
  ReadReference(refs, 1560, m_dBoreDiameter);
  ReadReference(refs, 1575, m_nMatingTeeth);
  // A straight gear keeps whatever helix angle it already holds.
  if (helical) ReadReference(refs, 1561, m_dHelixAngle);

  ReadSpecialTail(special);
  // Values that cannot make the part reach no builder.
  if (!KVXCheckSpecialModel(*this).empty()) {
    m_bBuildFailed = true;
    return false;
  }
  return GBevelGearToSweep();
}

bool KVXBevelGearData::WriteXML() {
  // The head id is 1580 only for the straight type; every other type writes 1583.
  const bool helical = m_nDataType != KVX_STRAIGHT_BEVEL_GEAR;
  TiXmlNode* values = nullptr;
  TiXmlNode* special = WriteSpecialHead(helical ? 1583 : 1580, values);
  if (special == nullptr) return false;
  XMLParser& p = *m_pParser;

  WriteLiteral(values, 1556, m_dModule);
  // The hand is written only when the type is exactly helical, so the writer keys on the type
  // value, not on the head id.
  if (m_nDataType == KVX_HELICAL_BEVEL_GEAR) p.WriteBool(values, KVXResourceString(1574), m_bRightHand);
  TiXmlNode* refs = WriteReferenceBlock(special);
  WriteReference(refs, 1557);
  WriteReference(refs, 1558);
  WriteReference(refs, 1559);
  WriteReference(refs, 1560);
  WriteReference(refs, 1575);
  if (m_nDataType == KVX_HELICAL_BEVEL_GEAR) WriteReference(refs, 1561);
  WriteSpecialTail(special, refs);
  return true;
}

// All outputs start null, so the cleanup below is valid whatever the builder filled.
bool KVXBevelGearData::GBevelGearToSweep() {
  std::vector<GCurve*> blank;
  std::vector<GCurve*> toothSpace;
  GVector* axis = nullptr;
  GPoint* apex = nullptr;
  GCurve* trace = nullptr;
  bool built = false;
  if (m_nDataType == KVX_STRAIGHT_BEVEL_GEAR) {
    // Brace initialisation is positional: this order must match the members of
    // StructBevelGearData.
    StructBevelGearData d{m_dModule,   m_nTeeth,         m_nMatingTeeth,
                          m_dFaceWidth, m_dPressureAngle, m_dBoreDiameter};
    built = constrcutStraightBevelGear(&d, &blank, &axis, &toothSpace, &apex);
  } else if (m_nDataType == KVX_HELICAL_BEVEL_GEAR) {
    // The helical struct also takes the helix angle and the hand, between the pressure angle and
    // the bore diameter.
    StructHelicalBevelGearData d{m_dModule,      m_nTeeth,      m_nMatingTeeth,
                                 m_dFaceWidth,   m_dPressureAngle, m_dHelixAngle,
                                 m_bRightHand,   m_dBoreDiameter};
    built = constructHelicalBevelGearWithAxesAtRightAngles(&d, &blank, &axis, &toothSpace, &apex,
                                                           &trace);
  } else {
    m_bBuildFailed = true;
    return false;
  }

  m_bBuildFailed = !built;
  // Contours are made only on success; after a failure the members keep their earlier contents.
  if (built) {
    TransVecGCurveToVecContour(blank, false, false, nullptr, m_blankContours, nullptr, nullptr);
    if (m_nDataType == KVX_HELICAL_BEVEL_GEAR) {
      // The single trace curve is wrapped in a one-element list so the same converter can be used.
      std::vector<GCurve*> traceList{trace};
      TransVecGCurveToVecContour(traceList, false, false, nullptr, m_traceContours, nullptr,
                                 nullptr);
    }
    TransVecGCurveToVecContour(toothSpace, false, false, nullptr, m_toothContours, nullptr,
                               nullptr);
    // The apex becomes a zero-length line from the point to itself, appended after the tooth
    // space. When present, it is the last tooth contour.
    if (apex != nullptr) {
      KVXPoint top;
      Trans(top, *apex);
      KVXContour apexContour;
      apexContour.AddLine(KVXLine(top, top));
      m_toothContours.push_back(apexContour);
    }
    if (axis != nullptr) {
      // The axis always passes through the origin; only its direction comes from the builder.
      m_gearAxis.m_ptAxis = KVXPoint(0, 0, 0);
      Trans(m_gearAxis.m_vecAxisDir, *axis);
    }
  }
  // A failed builder may have handed out part of its results: free them all.
  DeleteVecGCurve(blank);
  DeleteVecGCurve(toothSpace);
  // The trace, apex and axis start null, and deleting a null pointer does nothing, so this is
  // valid when the builder set none of them.
  delete trace;
  delete apex;
  delete axis;
  return built;
}

// ---- KVXBevelArcGearData ----

KVXBevelArcGearData::KVXBevelArcGearData()
    : m_dModule(0),
      m_nTeeth(0),
      m_nMatingTeeth(0),
      m_dFaceWidth(0),
      m_dPressureAngle(0),
      m_dBoreDiameter(0),
      m_dArcValue(0) {
  // Type A is the default; ReadXML maps id 1581 to B and 1582 to A.
  m_nDataType = KVX_BEVEL_ARC_GEAR_A;
}

KVXBevelArcGearData::KVXBevelArcGearData(XMLParser* parser, bool color) : KVXBevelArcGearData() {
  m_pParser = parser;
  m_bColor = color;
}

KVXBevelArcGearData::KVXBevelArcGearData(const KVXBevelArcGearData& other)
    : KVXSpecialModelData(other) {
  CopyData(other);
}

KVXBevelArcGearData& KVXBevelArcGearData::operator=(const KVXBevelArcGearData& other) {
  if (this != &other) {
    AssignSpecial(other);
    CopyData(other);
  }
  return *this;
}

KVXBevelArcGearData::~KVXBevelArcGearData() = default;

void KVXBevelArcGearData::CopyData(const KVXBevelArcGearData& other) {
  // The contour map is copied too, so a copy keeps the sub-feature contours without refilling.
  m_contourMap = other.m_contourMap;
  m_dModule = other.m_dModule;
  m_nTeeth = other.m_nTeeth;
  m_nMatingTeeth = other.m_nMatingTeeth;
  m_dFaceWidth = other.m_dFaceWidth;
  m_dPressureAngle = other.m_dPressureAngle;
  m_dBoreDiameter = other.m_dBoreDiameter;
  m_dArcValue = other.m_dArcValue;
  m_gearAxis = other.m_gearAxis;
}

bool KVXBevelArcGearData::ReadXML() {
  TiXmlNode* special = SpecialElement();
  if (special == nullptr) return false;
  XMLParser& p = *m_pParser;
  // Unlike the straight and helical gear, no value here depends on the type.
  readNameAndType(p, special, *this, {{1581, KVX_BEVEL_ARC_GEAR_B}, {1582, KVX_BEVEL_ARC_GEAR_A}});
  TiXmlNode* params = childById(p, special, 1401);
  TiXmlNode* values = childById(p, params, 1566);
  TiXmlNode* refs = childById(p, params, 1567);

  ReadLiteral(values, 1556, m_dModule);
  ReadReference(refs, 1557, m_nTeeth);
  ReadReference(refs, 1558, m_dPressureAngle);
  ReadReference(refs, 1559, m_dFaceWidth);
  ReadReference(refs, 1560, m_dBoreDiameter);
  ReadReference(refs, 1575, m_nMatingTeeth);
  ReadReference(refs, 1576, m_dArcValue);

  ReadSpecialTail(special);
  // Values that cannot make the part reach no builder.
  if (!KVXCheckSpecialModel(*this).empty()) {
    m_bBuildFailed = true;
    return false;
  }
  // Building always succeeds, so ReadXML fails only with no special element or when the check
  // finds problems.
  return GBevelArcToSweep();
}

bool KVXBevelArcGearData::WriteXML() {
  unsigned typeId = 0;
  // Any other type passes id 0 to WriteSpecialHead.
  if (m_nDataType == KVX_BEVEL_ARC_GEAR_B) typeId = 1581;
  else if (m_nDataType == KVX_BEVEL_ARC_GEAR_A) typeId = 1582;
  TiXmlNode* values = nullptr;
  TiXmlNode* special = WriteSpecialHead(typeId, values);
  if (special == nullptr) return false;

  WriteLiteral(values, 1556, m_dModule);
  TiXmlNode* refs = WriteReferenceBlock(special);
  WriteReference(refs, 1557);
  WriteReference(refs, 1558);
  WriteReference(refs, 1559);
  WriteReference(refs, 1560);
  WriteReference(refs, 1575);
  WriteReference(refs, 1576);
  WriteSpecialTail(special, refs);
  return true;
}

bool KVXBevelArcGearData::GBevelArcToSweep() { return true; }

// Only records whose name is in m_featureNames are used; null records are skipped.
void KVXBevelArcGearData::FillContourMap(const std::vector<KVXBaseData*>& records) {
  const std::string guideKey = KVXResourceString(1456).c_str();
  bool guidesMet = false;
  for (const KVXBaseData* record : records) {
    if (record == nullptr) continue;
    if (std::find(m_featureNames.begin(), m_featureNames.end(), record->m_strName) == m_featureNames.end())
      continue;
    // Revolve is tested before loft; records that are neither add nothing.
    if (const auto* revolve = dynamic_cast<const KVXRevolveData*>(record)) {
      m_contourMap[record->m_strName] = revolve->m_vecContours;
    } else if (const auto* loft = dynamic_cast<const KVXLoftData*>(record)) {
      m_contourMap[record->m_strName] = loft->m_vecSections;
      // Only the first loft with guides sets the guide entry. Lofts L1 (no guides), L2 and L3
      // (with guides) leave L2's guides under the key.
      if (!guidesMet && !loft->m_vecGuides.empty()) {
        m_contourMap[guideKey] = loft->m_vecGuides;
        guidesMet = true;
      }
    }
  }
}

// Computes π/2 − atan(mating/teeth), the pitch cone half angle for axes at right angles. With 20
// teeth and 40 mating: π/2 − atan(2) ≈ 0.4636 rad (about 26.57°). The cast makes the division
// floating point.
double KVXBevelGearData::PitchConeAngle() const {
  return 1.5707963267948966 - std::atan(static_cast<double>(m_nMatingTeeth) / m_nTeeth);
}

// The pitch radius module·teeth/2 divided by the sine of the cone angle. With module 2, 20 teeth
// and 40 mating: 20 / sin(0.4636) ≈ 44.72 mm, which equals √(20² + 40²). The product is a double,
// so /2 is not integer division.
double KVXBevelGearData::ConeDistance() const { return m_dModule * m_nTeeth / 2 / std::sin(PitchConeAngle()); }
