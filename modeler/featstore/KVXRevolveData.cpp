/*
 * Holds a revolve feature record and moves it to and from the model XML through the shared
 * XMLParser. Copies run the base copy first and then CopyData. WriteXML builds the feature head,
 * the contours, a parameter block (kind, axis, two angles, reverse flag and, for a boss only,
 * option 1443) and the colour. ReadXML reads the same elements back, starting from the parser's
 * current node. Both return false only when there is no parser or no feature node.
 */
#include "modeler/featstore/KVXRevolveData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

namespace {
// Texts of the revolve kinds 0, 1, 2.
constexpr unsigned kRevolveTypeIds[3] = {1509, 1449, 1510};
}  // namespace

// A record starts as a boss. ReadXML may change this through the type pairs it gives to
// readNameAndType.
KVXRevolveData::KVXRevolveData() { m_nDataType = KVX_REVOLVE_BOSS; }

KVXRevolveData::KVXRevolveData(XMLParser* parser, bool color) {
  m_nDataType = KVX_REVOLVE_BOSS;
  m_pParser = parser;
  m_bColor = color;
}

// The base part is copied by the base copy constructor, and this class's own members by CopyData.
KVXRevolveData::KVXRevolveData(const KVXRevolveData& other) : KVXBaseData(other) {
  CopyData(other);
}

// The self-assignment check keeps CopyData from copying a record onto itself.
KVXRevolveData& KVXRevolveData::operator=(const KVXRevolveData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXRevolveData::~KVXRevolveData() = default;

// Always returns true.
bool KVXRevolveData::SetReverseDir(bool reverse) {
  m_bReverseDir = reverse;
  return true;
}

// Copies every member declared in this class. A member added to the header must also be added
// here, or copies and assignments drop it.
void KVXRevolveData::CopyData(const KVXRevolveData& other) {
  m_vecContours = other.m_vecContours;
  m_nRevolveType = other.m_nRevolveType;
  m_vecAxisDir = other.m_vecAxisDir;
  m_ptAxis = other.m_ptAxis;
  m_dAngle1 = other.m_dAngle1;
  m_dAngle2 = other.m_dAngle2;
  m_bOption1443 = other.m_bOption1443;
  m_bReverseDir = other.m_bReverseDir;
}

bool KVXRevolveData::WriteXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  // Only a boss or a cut has a type text id. Any other data type passes 0 to writeFeatureHead.
  unsigned typeId = (m_nDataType == KVX_REVOLVE_BOSS || m_nDataType == KVX_REVOLVE_CUT)
                        ? KVXDataTypeTextId(m_nDataType)
                        : 0;
  TiXmlNode* feature = writeFeatureHead(p, *this, typeId);
  if (feature == nullptr) return false;
  // The contours go directly under the feature. Everything after this goes into the parameter
  // part.
  p.WriteContours(feature, KVXResourceString(1426), m_vecContours);
  TiXmlNode* block = writeParameterPart(p, feature);
  // A kind outside 0 to 2 has no text: the element is written empty.
  if (m_nRevolveType >= 0 && m_nRevolveType <= 2)
    p.WriteString(block, KVXResourceString(1508), KVXResourceString(kRevolveTypeIds[m_nRevolveType]));
  else
    p.insertNode(block, KVXResourceString(1508));
  p.WriteAxis(block, KVXResourceString(1436), m_vecAxisDir, m_ptAxis);
  p.WriteAngle(block, KVXResourceString(1467), m_dAngle1);
  p.WriteAngle(block, KVXResourceString(1468), m_dAngle2);
  p.WriteBool(block, KVXResourceString(1469), m_bReverseDir);
  // The option is written for a boss only, and ReadXML reads it for a boss only, so a cut keeps
  // its current value.
  if (m_nDataType == KVX_REVOLVE_BOSS) p.WriteBool(block, KVXResourceString(1443), m_bOption1443);
  writeFeatureColor(p, feature, *this);
  return true;
}

bool KVXRevolveData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = p.GetCurNode();
  if (feature == nullptr) return false;
  // Type text 1410 maps to a boss and 1411 maps to a cut.
  readNameAndType(p, feature, *this, {{1410, KVX_REVOLVE_BOSS}, {1411, KVX_REVOLVE_CUT}});
  p.readContours(findById(p, feature, 1426), m_vecContours);

  TiXmlNode* block = childById(p, findById(p, feature, 1430), 1401);
  if (TiXmlNode* kind = childById(p, block, 1508)) {
    std::string text;
    if (p.readString(kind, text)) {
      // The text is compared with each kind's string in turn. For example, text equal to string
      // 1449 gives kind 1. Text that matches none of them leaves m_nRevolveType as it was.
      for (int i = 0; i < 3; ++i) {
        if (text == KVXResourceString(kRevolveTypeIds[i]).c_str()) {
          m_nRevolveType = i;
          break;
        }
      }
    }
  }
  p.readAxis(block, m_vecAxisDir, m_ptAxis);
  TiXmlNode* angle1 = childById(p, block, 1467);
  p.readAngle(angle1, m_dAngle1);
  // The second angle is found by position, not by name. This depends on WriteXML writing element
  // 1468 directly after 1467.
  p.readAngle(p.next(angle1), m_dAngle2);  // the element after the first angle
  p.readBool(childById(p, block, 1469), m_bReverseDir);
  if (m_nDataType == KVX_REVOLVE_BOSS) p.readBool(childById(p, block, 1443), m_bOption1443);
  readFeatureColor(p, feature, *this);
  return true;
}
