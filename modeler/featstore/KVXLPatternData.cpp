/*
 * Stores a linear pattern feature record and maps it to and from the XML tree through the parser
 * in m_pParser, which the parser constructor sets; without it both WriteXML and ReadXML return
 * false. Writing emits the feature head, the name list, a parameter block with one element per
 * direction followed by the pattern options, then the colour. Reading starts at the parser's
 * current node and fills the same fields back. Copies take the base record first, then this
 * record's fields through CopyData.
 */
#include "modeler/featstore/KVXLPatternData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

KVXLPatternData::KVXLPatternData() { m_nDataType = KVX_LINEAR_PATTERN; }

KVXLPatternData::KVXLPatternData(XMLParser* parser, bool color) {
  m_nDataType = KVX_LINEAR_PATTERN;
  m_pParser = parser;
  m_bColor = color;
}

KVXLPatternData::KVXLPatternData(const KVXLPatternData& other) : KVXBaseData(other) {
  CopyData(other);
}

KVXLPatternData& KVXLPatternData::operator=(const KVXLPatternData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXLPatternData::~KVXLPatternData() = default;

void KVXLPatternData::CopyData(const KVXLPatternData& other) {
  m_nNameLayout = other.m_nNameLayout;
  m_vecNameGroups = other.m_vecNameGroups;
  m_vecFeatureNames = other.m_vecFeatureNames;
  m_vecDirections = other.m_vecDirections;
  m_bOption1461 = other.m_bOption1461;
  m_bOption1463 = other.m_bOption1463;
  m_nOption1462 = other.m_nOption1462;
  m_bOption1466 = other.m_bOption1466;
  m_bOption1440 = other.m_bOption1440;
  m_bOption1443 = other.m_bOption1443;
}

bool KVXLPatternData::WriteXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  // 1419 names the linear pattern type; a null head means nothing was written, so the record
  // reports failure.
  TiXmlNode* feature = writeFeatureHead(p, *this, 1419);
  if (feature == nullptr) return false;
  writeFeatureNameList(p, feature, m_nNameLayout, m_vecFeatureNames, m_vecNameGroups);
  TiXmlNode* block = writeParameterPart(p, feature);
  for (size_t i = 0; i < m_vecDirections.size(); ++i) {
    const KVXLPatternDir& d = m_vecDirections[i];
    // Index 1 goes under element 1445 and every other index under 1519, while ReadXML looks for
    // just one 1519 and one 1445.
    TiXmlNode* dir = p.insertNode(block, KVXResourceString(i == 1 ? 1445 : 1519));
    p.WriteAxis(dir, KVXResourceString(1436), d.m_vecAxisDir, d.m_ptAxis);
    p.WriteInt(dir, KVXResourceString(1437), d.m_nCount);
    p.WriteAngle(dir, KVXResourceString(1439), d.m_dSpacing);
    // m_bOption1461 lives inside the second direction's element, so with fewer than two directions
    // it is not written.
    if (i == 1) p.WriteBool(dir, KVXResourceString(1461), m_bOption1461);
  }
  p.WriteInt(block, KVXResourceString(1462), m_nOption1462);
  p.WriteBool(block, KVXResourceString(1463), m_bOption1463);
  p.WriteBool(block, KVXResourceString(1466), m_bOption1466);
  p.WriteBool(block, KVXResourceString(1440), m_bOption1440);
  p.WriteBool(block, KVXResourceString(1443), m_bOption1443);
  writeFeatureColor(p, feature, *this);
  return true;
}

bool KVXLPatternData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = p.GetCurNode();
  if (feature == nullptr) return false;
  readNameAndType(p, feature, *this, {{1419, KVX_LINEAR_PATTERN}});
  readFeatureNameList(p, feature, m_nNameLayout, m_vecFeatureNames, m_vecNameGroups);
  TiXmlNode* block = pathById(p, feature, {1430, 1401});
  // Exactly two directions are looked for: [1519], then [1445].
  for (unsigned id : {1519u, 1445u}) {
    // A missing direction is skipped, so with only the second present it lands at index 0 of
    // m_vecDirections.
    TiXmlNode* dir = childById(p, block, id);
    if (dir == nullptr) continue;
    KVXLPatternDir d;
    p.readAxis(dir, d.m_vecAxisDir, d.m_ptAxis);
    p.readInt(childById(p, dir, 1437), d.m_nCount);
    p.readAngle(childById(p, dir, 1439), d.m_dSpacing);
    if (id == 1445) p.readBool(childById(p, dir, 1461), m_bOption1461);
    m_vecDirections.push_back(d);
  }
  // The options sit directly in the parameter block after the directions, as WriteXML puts them.
  p.readInt(childById(p, block, 1462), m_nOption1462);
  p.readBool(childById(p, block, 1463), m_bOption1463);
  p.readBool(childById(p, block, 1466), m_bOption1466);
  p.readBool(childById(p, block, 1440), m_bOption1440);
  p.readBool(childById(p, block, 1443), m_bOption1443);
  readFeatureColor(p, feature, *this);
  return true;
}
