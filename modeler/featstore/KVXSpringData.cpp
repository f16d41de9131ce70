/*
 * Reads, writes and builds the helical spring record. ReadXML maps four type texts onto two
 * compression and two extension forms. It reads wire and mean diameter, active coils and a fourth
 * value as literals and the free length as a reference, then calls GSpringToSweep once the model
 * check passes. Compression forms get a coil circle, the heights and pitches of m_helix and
 * end-cut curves from CoilCurve; extension forms get only a profile and a path. Every returned
 * curve is converted and then deleted.
 */
#include "modeler/featstore/KVXSpringData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXModelCheck.h"
#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"
#include "modeler/geometry/coilcurve/CoilCurve.h"

using namespace featstore;

namespace {

// Relies on the four spring types being consecutive from the first compression form to the second
// extension form.
bool isSpringType(int type) {
  return type >= KVX_COMPRESSION_SPRING_A && type <= KVX_EXTENSION_SPRING_B;
}

}  // namespace

KVXSpringData::KVXSpringData()
    : m_dWireDiameter(0), m_dMeanDiameter(0), m_dActiveCoils(0), m_dExtraValue(0), m_dFreeLength(0) {
  // Default name and type until ReadXML reads the record's own type text.
  m_strName = KVXResourceString(1610).c_str();
  m_nDataType = KVX_COMPRESSION_SPRING_A;
}

KVXSpringData::KVXSpringData(XMLParser* parser, bool color) : KVXSpringData() {
  m_pParser = parser;
  m_bColor = color;
}

KVXSpringData::KVXSpringData(const KVXSpringData& other) : KVXSpecialModelData(other) {
  CopyData(other);
}

KVXSpringData& KVXSpringData::operator=(const KVXSpringData& other) {
  if (this != &other) {
    AssignSpecial(other);
    CopyData(other);
  }
  return *this;
}

KVXSpringData::~KVXSpringData() = default;

void KVXSpringData::CopyData(const KVXSpringData& other) {
  m_dWireDiameter = other.m_dWireDiameter;
  m_dMeanDiameter = other.m_dMeanDiameter;
  m_dActiveCoils = other.m_dActiveCoils;
  m_dExtraValue = other.m_dExtraValue;
  m_dFreeLength = other.m_dFreeLength;
  m_helix = other.m_helix;
  m_cutContours = other.m_cutContours;
  m_profileContours = other.m_profileContours;
  m_pathHelices = other.m_pathHelices;
  m_pathContours = other.m_pathContours;
}

bool KVXSpringData::ReadXML() {
  TiXmlNode* special = SpecialElement();
  if (special == nullptr) return false;
  XMLParser& p = *m_pParser;
  readNameAndType(p, special, *this,
                  {{1630, KVX_COMPRESSION_SPRING_A},
                   {1631, KVX_COMPRESSION_SPRING_B},
                   {1635, KVX_EXTENSION_SPRING_A},
                   {1636, KVX_EXTENSION_SPRING_B}});
  TiXmlNode* params = childById(p, special, 1401);
  TiXmlNode* values = childById(p, params, 1566);
  TiXmlNode* refs = childById(p, params, 1567);

  ReadLiteral(values, 1615, m_dWireDiameter);
  ReadLiteral(values, 1616, m_dMeanDiameter);
  // Active coils is a literal, so it takes the same unit scaling as the diameters.
  ReadLiteral(values, 1617, m_dActiveCoils);
  ReadLiteral(values, 1619, m_dExtraValue);
  // Only the free length comes from a model parameter.
  ReadReference(refs, 1618, m_dFreeLength);

  ReadSpecialTail(special);
  // Values that cannot make the part reach no builder.
  if (!KVXCheckSpecialModel(*this).empty()) {
    m_bBuildFailed = true;
    return false;
  }
  return GSpringToSweep();
}

bool KVXSpringData::WriteXML() {
  TiXmlNode* values = nullptr;
  TiXmlNode* special =
      WriteSpecialHead(isSpringType(m_nDataType) ? KVXDataTypeTextId(m_nDataType) : 0, values);
  if (special == nullptr) return false;

  WriteLiteral(values, 1615, m_dWireDiameter);
  WriteLiteral(values, 1616, m_dMeanDiameter);
  WriteLiteral(values, 1617, m_dActiveCoils);
  WriteLiteral(values, 1619, m_dExtraValue);
  TiXmlNode* refs = WriteReferenceBlock(special);
  WriteReference(refs, 1618);
  WriteSpecialTail(special, refs);
  return true;
}

bool KVXSpringData::GSpringToSweep() {
  StructHelicalSpringData data{m_dWireDiameter, m_dMeanDiameter, m_dActiveCoils, m_dFreeLength};
  // The profile curve stays null and the path list empty until a builder fills them.
  HelicalSpringResult result(nullptr, {});
  bool built = false;
  // Collects any helices met in the profile or the end cuts; they are discarded.
  std::vector<KVXHelix> unused;

  if (m_nDataType == KVX_COMPRESSION_SPRING_A || m_nDataType == KVX_COMPRESSION_SPRING_B) {
    GCCurve* coilCircle = nullptr;
    std::vector<GCCurve*> endCuts;
    // The bool picks the second compression form; heights and pitches are written straight into
    // m_helix.
    built = CoilCurve::HelicalSpring1(&data, m_nDataType == KVX_COMPRESSION_SPRING_B, &coilCircle,
                                      m_helix.m_heights, m_helix.m_pitches, result, endCuts);
    // Only a circle becomes m_helix.m_arc, with lengths scaled by 0.001. Otherwise the arc keeps
    // its previous value, and so does the direction copied from its normal below.
    if (coilCircle != nullptr && coilCircle->Type() == GCCurveCircle)
      GCTrans(m_helix.m_arc, *static_cast<GCCircle*>(coilCircle));
    // Deleted whatever its type, as the record owns every builder object.
    delete coilCircle;
    m_helix.m_bFlag2 = false;
    m_helix.m_bFlag1 = true;
    m_helix.m_vecDirection = m_helix.m_arc.m_vecNormal;
    m_helix.m_nKind = 2;

    // All end-cut segments and arcs form one contour appended to m_cutContours.
    GCTransVecGCurveToVecContour(endCuts, m_cutContours, unused);
    GCDeleteVecGCurve(endCuts);
  } else if (m_nDataType == KVX_EXTENSION_SPRING_A || m_nDataType == KVX_EXTENSION_SPRING_B) {
    // Extension forms return only the profile and path: no end cuts, and m_helix is not touched.
    built = CoilCurve::HelicalSpring2(&data, m_nDataType == KVX_EXTENSION_SPRING_B, result);
  } else {
    m_bBuildFailed = true;
    return false;
  }
  // The profile and path below are converted even when the builder failed.
  m_bBuildFailed = !built;

  std::vector<GCCurve*> profile{result.first};
  GCTransVecGCurveToVecContour(profile, m_profileContours, unused);
  GCDeleteVecGCurve(profile);
  // Path segments and arcs become one contour in m_pathContours, and each helix of the path goes
  // to m_pathHelices.
  GCTransVecGCurveToVecContour(result.second, m_pathContours, m_pathHelices);
  GCDeleteVecGCurve(result.second);
  return built;
}
