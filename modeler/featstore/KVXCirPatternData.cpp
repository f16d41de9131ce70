/*
 * Stores a circular pattern record and moves it to and from XML through the XMLParser given at
 * construction. WriteXML and ReadXML visit the same element ids in the same order, so a written
 * record reads back field for field. Both return false without touching anything when no parser is
 * set. Copying copies the base part first, then every pattern field through CopyData.
 */
#include "modeler/featstore/KVXCirPatternData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

KVXCirPatternData::KVXCirPatternData() { m_nDataType = KVX_CIRCULAR_PATTERN; }

KVXCirPatternData::KVXCirPatternData(XMLParser* parser, bool color) {
  m_nDataType = KVX_CIRCULAR_PATTERN;
  m_pParser = parser;
  m_bColor = color;
}

KVXCirPatternData::KVXCirPatternData(const KVXCirPatternData& other) : KVXBaseData(other) {
  CopyData(other);
}

KVXCirPatternData& KVXCirPatternData::operator=(const KVXCirPatternData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXCirPatternData::~KVXCirPatternData() = default;

void KVXCirPatternData::CopyData(const KVXCirPatternData& other) {
  m_vecFeatureNames = other.m_vecFeatureNames;
  m_vecAxisDir = other.m_vecAxisDir;
  m_ptAxis = other.m_ptAxis;
  m_nCount = other.m_nCount;
  m_bEqualSpacing = other.m_bEqualSpacing;
  m_dAngle = other.m_dAngle;
  m_bOption1440 = other.m_bOption1440;
  m_nNameLayout = other.m_nNameLayout;
  m_vecNameGroups = other.m_vecNameGroups;
  m_bOption1443 = other.m_bOption1443;
}

bool KVXCirPatternData::WriteXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  // 1418 is the type text id that ReadXML maps back to KVX_CIRCULAR_PATTERN; a null head stops the
  // write before any body is added.
  TiXmlNode* feature = writeFeatureHead(p, *this, 1418);
  if (feature == nullptr) return false;
  // Both name containers go with m_nNameLayout, and readFeatureNameList takes the same three when
  // reading.
  writeFeatureNameList(p, feature, m_nNameLayout, m_vecFeatureNames, m_vecNameGroups);
  TiXmlNode* block = writeParameterPart(p, feature);
  p.WriteAxis(block, KVXResourceString(1436), m_vecAxisDir, m_ptAxis);
  p.WriteInt(block, KVXResourceString(1437), m_nCount);
  p.WriteBool(block, KVXResourceString(1438), m_bEqualSpacing);
  p.WriteAngle(block, KVXResourceString(1439), m_dAngle);
  p.WriteBool(block, KVXResourceString(1440), m_bOption1440);
  p.WriteBool(block, KVXResourceString(1443), m_bOption1443);
  writeFeatureColor(p, feature, *this);
  return true;
}

bool KVXCirPatternData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = p.GetCurNode();
  if (feature == nullptr) return false;
  readNameAndType(p, feature, *this, {{1418, KVX_CIRCULAR_PATTERN}});
  readFeatureNameList(p, feature, m_nNameLayout, m_vecFeatureNames, m_vecNameGroups);
  TiXmlNode* block = pathById(p, feature, {1430, 1401});
  // The axis is read from the parameter block itself, while each other value is looked up as a
  // child by its id, in the order WriteXML writes them.
  p.readAxis(block, m_vecAxisDir, m_ptAxis);
  p.readInt(childById(p, block, 1437), m_nCount);
  p.readBool(childById(p, block, 1438), m_bEqualSpacing);
  p.readAngle(childById(p, block, 1439), m_dAngle);
  p.readBool(childById(p, block, 1440), m_bOption1440);
  p.readBool(childById(p, block, 1443), m_bOption1443);
  readFeatureColor(p, feature, *this);
  return true;
}
