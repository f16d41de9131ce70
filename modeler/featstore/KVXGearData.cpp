/*
 * Stores a gear or rack record as a special model, moves it to and from XML, and turns its values
 * into sweep geometry. ReadXML reads the type, then the literal values and parameter references
 * chosen by type, and checks them with KVXCheckSpecialModel. Only then does it call GGearToSweep,
 * which gets curves from the tooth generator, converts them into tooth, blank and path contours
 * plus the gear axis, and frees the generator's objects. WriteXML writes the same ids under the
 * same type conditions, so each value read has a matching write.
 */
#include "modeler/featstore/KVXGearData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXModelCheck.h"
#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"
#include "modeler/geometry/toothgen/toothgen.h"

using namespace featstore;

KVXGearData::KVXGearData()
    : m_dModule(0),
      m_nTeeth(0),
      m_dPressureAngle(0),
      m_dBoreDiameter(0),
      m_dFaceWidth(0),
      m_dHelixAngle(0),
      m_bRightHand(true),
      m_dDedendumOffsetFactor(0),
      m_dDedendumRadiusFactor(0),
      m_dDedendumAngle(0),
      m_dRackLength(0),
      m_dRackHeight(0),
      m_bPathIsHelix(false) {}

// Delegates to the default constructor first, so every numeric field starts at zero and the hand
// starts as right before the parser is set.
KVXGearData::KVXGearData(XMLParser* parser, bool color) : KVXGearData() {
  m_pParser = parser;
  m_bColor = color;
}

KVXGearData::KVXGearData(const KVXGearData& other) : KVXSpecialModelData(other) { CopyData(other); }

KVXGearData& KVXGearData::operator=(const KVXGearData& other) {
  if (this != &other) {
    AssignSpecial(other);
    CopyData(other);
  }
  return *this;
}

KVXGearData::~KVXGearData() = default;

void KVXGearData::CopyData(const KVXGearData& other) {
  m_dModule = other.m_dModule;
  m_nTeeth = other.m_nTeeth;
  m_dPressureAngle = other.m_dPressureAngle;
  m_dBoreDiameter = other.m_dBoreDiameter;
  m_dFaceWidth = other.m_dFaceWidth;
  m_dHelixAngle = other.m_dHelixAngle;
  m_bRightHand = other.m_bRightHand;
  m_dDedendumOffsetFactor = other.m_dDedendumOffsetFactor;
  m_dDedendumRadiusFactor = other.m_dDedendumRadiusFactor;
  m_dDedendumAngle = other.m_dDedendumAngle;
  m_dRackLength = other.m_dRackLength;
  m_dRackHeight = other.m_dRackHeight;
  m_rackAxis = other.m_rackAxis;
  m_blankContours = other.m_blankContours;
  m_toothContours = other.m_toothContours;
  m_bPathIsHelix = other.m_bPathIsHelix;
  m_helixPath = other.m_helixPath;
  m_pathContours = other.m_pathContours;
  m_arcContours = other.m_arcContours;
  m_gearAxis = other.m_gearAxis;
}

namespace {

// Only types 19 and 23 carry a hand and a helix angle.
bool isHelicalForm(int type) { return type == KVX_HELICAL_GEAR || type == KVX_ARC_HELICAL_GEAR; }
// Covers types 19 to 23, the gears and the rack. For example, 20 gives the type text id 1562,
// which ReadXML maps back to a spur gear.
bool isGearType(int type) { return type >= KVX_HELICAL_GEAR && type <= KVX_ARC_HELICAL_GEAR; }

}  // namespace

bool KVXGearData::ReadXML() {
  TiXmlNode* special = SpecialElement();
  if (special == nullptr) return false;
  XMLParser& p = *m_pParser;
  readNameAndType(p, special, *this,
                  {{1562, KVX_SPUR_GEAR},
                   {1563, KVX_HELICAL_GEAR},
                   {1571, KVX_INTERNAL_GEAR},
                   {1572, KVX_GEAR_RACK},
                   {1573, KVX_ARC_HELICAL_GEAR}});
  const int type = m_nDataType;
  TiXmlNode* params = childById(p, special, 1401);
  TiXmlNode* values = childById(p, params, 1566);
  TiXmlNode* refs = childById(p, params, 1567);

  // Literal values.
  ReadLiteral(values, 1556, m_dModule);
  if (isHelicalForm(type) && values != nullptr) p.readBool(findById(p, values, 1574), m_bRightHand);
  if (type == KVX_ARC_HELICAL_GEAR) {
    ReadLiteral(values, 1558, m_dPressureAngle);
    ReadLiteral(values, 1632, m_dDedendumOffsetFactor);
    ReadLiteral(values, 1633, m_dDedendumRadiusFactor);
    ReadLiteral(values, 1634, m_dDedendumAngle);
  }

  // Parameter references.
  if (type >= KVX_HELICAL_GEAR && type != KVX_GEAR_RACK) ReadReference(refs, 1557, m_nTeeth);
  if (type >= KVX_HELICAL_GEAR && type != KVX_ARC_HELICAL_GEAR)
    ReadReference(refs, 1558, m_dPressureAngle);
  ReadReference(refs, 1559, m_dFaceWidth);
  if (type == KVX_GEAR_RACK) {
    ReadReference(refs, 1548, m_dRackLength);
    ReadReference(refs, 1499, m_dRackHeight);
  } else {
    ReadReference(refs, 1560, m_dBoreDiameter);
    if (isHelicalForm(type)) ReadReference(refs, 1561, m_dHelixAngle);
  }

  ReadSpecialTail(special);
  // Values that cannot make the part reach no builder.
  if (!KVXCheckSpecialModel(*this).empty()) {
    m_bBuildFailed = true;
    return false;
  }
  return GGearToSweep();
}

bool KVXGearData::WriteXML() {
  const int type = m_nDataType;
  TiXmlNode* values = nullptr;
  // A type outside 19 to 23 passes 0; WriteSpecialHead also hands back the values block through
  // its reference argument.
  TiXmlNode* special = WriteSpecialHead(isGearType(type) ? KVXDataTypeTextId(type) : 0, values);
  if (special == nullptr) return false;
  XMLParser& p = *m_pParser;

  WriteLiteral(values, 1556, m_dModule);
  if (isHelicalForm(type)) p.WriteBool(values, KVXResourceString(1574), m_bRightHand);
  if (type == KVX_ARC_HELICAL_GEAR) {
    WriteLiteral(values, 1558, m_dPressureAngle);
    WriteLiteral(values, 1632, m_dDedendumOffsetFactor);
    WriteLiteral(values, 1633, m_dDedendumRadiusFactor);
    WriteLiteral(values, 1634, m_dDedendumAngle);
  }

  // The references go into their own block after the literals, with ids and type conditions
  // matching ReadXML.
  TiXmlNode* refs = WriteReferenceBlock(special);
  if (type >= KVX_HELICAL_GEAR && type != KVX_GEAR_RACK) WriteReference(refs, 1557);
  if (type >= KVX_HELICAL_GEAR && type != KVX_ARC_HELICAL_GEAR) WriteReference(refs, 1558);
  WriteReference(refs, 1559);
  if (type == KVX_GEAR_RACK) {
    WriteReference(refs, 1548);
    WriteReference(refs, 1499);
  } else {
    WriteReference(refs, 1560);
    if (isHelicalForm(type)) WriteReference(refs, 1561);
  }
  WriteSpecialTail(special, refs);
  return true;
}

bool KVXGearData::GGearToSweep() {
  // A rack goes through its own builder, whose result of 1 or 0 becomes true or false.
  if (m_nDataType == KVX_GEAR_RACK) return RackGearToSweep() == 1;

  std::vector<GCurve*> toothSpace;
  GCircle* first = nullptr;   // tip circle (external), ring's outer circle (internal)
  GCircle* second = nullptr;  // bore circle (external), tip circle (internal)
  GLine* line = nullptr;
  GHelix* helix = nullptr;
  bool built = false;
  // Each gear kind fills its generator struct from the fields. It gets back the tooth space
  // curves, a path (a line for straight gears, a helix for helical ones) and two circles, all
  // deleted by this function once converted.
  switch (m_nDataType) {
    case KVX_HELICAL_GEAR: {
      StructHelicalGearData d{m_dModule,   m_nTeeth,     m_dPressureAngle, m_dHelixAngle,
                              m_bRightHand, m_dFaceWidth, m_dBoreDiameter};
      built = constructHelicalExterSpurGear(&d, true, &toothSpace, &helix, &first, &second);
      break;
    }
    case KVX_SPUR_GEAR: {
      StructSpurGearData d{m_dModule, m_nTeeth, m_dPressureAngle, m_dFaceWidth, m_dBoreDiameter};
      built = constructStraightExterSpurGear(&d, true, &toothSpace, &line, &first, &second);
      break;
    }
    case KVX_INTERNAL_GEAR: {
      StructSpurGearData d{m_dModule, m_nTeeth, m_dPressureAngle, m_dFaceWidth, m_dBoreDiameter};
      built = constructStraightInterSpurGear(&d, true, &toothSpace, &line, &first, &second);
      break;
    }
    case KVX_ARC_HELICAL_GEAR: {
      StructDoubleCircularGearData d{m_dModule,     m_nTeeth,
                                     m_dPressureAngle, m_dHelixAngle,
                                     m_bRightHand,  m_dFaceWidth,
                                     m_dBoreDiameter, m_dDedendumOffsetFactor,
                                     m_dDedendumRadiusFactor, m_dDedendumAngle};
      built = constrcutDoubleCircularHelicalGear(&d, true, &toothSpace, &helix, &first, &second);
      break;
    }
    default:
      // No gear of this type: nothing to build.
      m_bBuildFailed = true;
      return false;
  }
  // Whatever the builder handed out is converted, also after a failure.
  m_bBuildFailed = !built;

  TransVecGCurveToVecContour(toothSpace, false, false, nullptr, m_toothContours, nullptr, nullptr);
  // For a helical gear, a third tooth space curve that is a circle is also kept on its own as
  // m_arcContours. This must happen before DeleteVecGCurve frees the curves.
  if (m_nDataType == KVX_HELICAL_GEAR && toothSpace.size() >= 3 && toothSpace[2] != nullptr &&
      toothSpace[2]->curveType == GCurve::CIRCLE) {
    std::vector<GCurve*> rootArc{toothSpace[2]};
    TransVecGCurveToVecContour(rootArc, false, false, nullptr, m_arcContours, nullptr, nullptr);
  }
  DeleteVecGCurve(toothSpace);

  // The gear axis comes from the first circle's axis and centre; without that circle the axis
  // keeps its previous value.
  if (first != nullptr) {
    Trans(m_gearAxis.m_vecAxisDir, first->axis);
    Trans(m_gearAxis.m_ptAxis, first->center);
  }
  std::vector<GCurve*> blank{second, first};
  TransVecGCurveToVecContour(blank, true, false, nullptr, m_blankContours, nullptr, nullptr);

  // Whichever of line and helix the builder set becomes the path. The first circle is passed in
  // for the conversion, which also reports whether the path is a helix and fills m_helixPath.
  std::vector<GCurve*> path{line != nullptr ? static_cast<GCurve*>(line) : helix};
  TransVecGCurveToVecContour(path, false, true, first, m_pathContours, &m_bPathIsHelix,
                             &m_helixPath);

  // The circles, line and helix are freed only after every conversion that reads them.
  delete first;
  delete second;
  delete line;
  delete helix;
  return built;
}

int KVXGearData::RackGearToSweep() {
  StructGearRackData d{m_dModule, m_dPressureAngle, m_dRackLength, m_dFaceWidth, m_dRackHeight};
  std::vector<GCurve*> toothSpace;
  std::vector<GCurve*> body;
  GLine* line = nullptr;
  GVector* rackVector = nullptr;
  // The rack builder hands out tooth space and body curves, a straight path and a direction vector
  // for the rack.
  const bool built = constructGearRack(&d, true, &toothSpace, &line, &body, &rackVector);
  m_bBuildFailed = !built;

  TransVecGCurveToVecContour(toothSpace, false, false, nullptr, m_toothContours, nullptr, nullptr);
  DeleteVecGCurve(toothSpace);
  TransVecGCurveToVecContour(body, false, false, nullptr, m_blankContours, nullptr, nullptr);
  DeleteVecGCurve(body);

  // A rack has no circle to take an axis from, so the gear axis direction is set to +Z; its point
  // is left as it was.
  m_gearAxis.m_vecAxisDir = KVXVector(0, 0, 1);

  std::vector<GCurve*> path{line};
  TransVecGCurveToVecContour(path, false, true, nullptr, m_pathContours, &m_bPathIsHelix, nullptr);
  delete line;

  // The rack axis starts at the origin and points along the builder's vector, which is freed right
  // after.
  if (rackVector != nullptr) {
    m_rackAxis.m_ptAxis = KVXPoint(0, 0, 0);
    Trans(m_rackAxis.m_vecAxisDir, *rackVector);
    delete rackVector;
  }
  return built ? 1 : 0;
}
