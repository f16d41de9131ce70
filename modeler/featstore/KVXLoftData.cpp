/*
 * Stores a loft boss or loft cut record and maps it to and from the XML tree through m_pParser.
 * The sections and guides go as two contour lists under one sketch element, then a parameter block
 * holding the merge option, then the colour. ReadXML takes the type from element 1414 or 1415 and
 * reads back the same layout; copies go base first, then CopyData.
 */
#include "modeler/featstore/KVXLoftData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

KVXLoftData::KVXLoftData() { m_nDataType = KVX_LOFT_BOSS; }

KVXLoftData::KVXLoftData(XMLParser* parser, bool color) {
  m_nDataType = KVX_LOFT_BOSS;
  m_pParser = parser;
  m_bColor = color;
}

KVXLoftData::KVXLoftData(const KVXLoftData& other) : KVXBaseData(other) { CopyData(other); }

KVXLoftData& KVXLoftData::operator=(const KVXLoftData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXLoftData::~KVXLoftData() = default;

void KVXLoftData::CopyData(const KVXLoftData& other) {
  m_vecSections = other.m_vecSections;
  m_vecGuides = other.m_vecGuides;
  m_bOption1443 = other.m_bOption1443;
}

bool KVXLoftData::WriteXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  // Only the two loft types map to a type text id; any other data type writes the head with id 0.
  unsigned typeId = (m_nDataType == KVX_LOFT_BOSS || m_nDataType == KVX_LOFT_CUT)
                        ? KVXDataTypeTextId(m_nDataType)
                        : 0;
  TiXmlNode* feature = writeFeatureHead(p, *this, typeId);
  if (feature == nullptr) return false;
  TiXmlNode* sketch = p.insertNode(feature, KVXResourceString(1426));
  p.WriteContours(sketch, KVXResourceString(1455), m_vecSections);
  p.WriteContours(sketch, KVXResourceString(1456), m_vecGuides);
  TiXmlNode* block = writeParameterPart(p, feature);
  // Cuts carry no merge option, so the flag is written and read only for KVX_LOFT_BOSS.
  if (m_nDataType == KVX_LOFT_BOSS) p.WriteBool(block, KVXResourceString(1443), m_bOption1443);
  writeFeatureColor(p, feature, *this);
  return true;
}

bool KVXLoftData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = p.GetCurNode();
  if (feature == nullptr) return false;
  readNameAndType(p, feature, *this, {{1414, KVX_LOFT_BOSS}, {1415, KVX_LOFT_CUT}});
  // The sections are found by path: the sketch element 1426, then its list 1455.
  TiXmlNode* sections = pathById(p, feature, {1426, 1455});
  p.readContours(sections, m_vecSections);
  // The guides are the element after the section list, whatever its name.
  p.readContours(p.next(sections), m_vecGuides);
  TiXmlNode* block = childById(p, findById(p, feature, 1430), 1401);
  if (m_nDataType == KVX_LOFT_BOSS) p.readBool(childById(p, block, 1443), m_bOption1443);
  readFeatureColor(p, feature, *this);
  return true;
}
