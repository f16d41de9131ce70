/*
 * Reads and writes a wrap feature record. Its contours sit under [1426]/[1455], then the wrap
 * kind, direction and length sit directly under [1430], followed by the colour. Reading and
 * writing use the same paths, so a written record reads back the same values.
 */
#include "modeler/featstore/KVXWrapData.h"

#include <tinyxml.h>

#include <string>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

KVXWrapData::KVXWrapData() { m_nDataType = KVX_WRAP; }

KVXWrapData::KVXWrapData(XMLParser* parser, bool color) {
  m_nDataType = KVX_WRAP;
  m_pParser = parser;
  m_bColor = color;
}

KVXWrapData::KVXWrapData(const KVXWrapData& other) : KVXBaseData(other) { CopyData(other); }

KVXWrapData& KVXWrapData::operator=(const KVXWrapData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXWrapData::~KVXWrapData() = default;

// The caller copies the base part first; this copies all four wrap members.
void KVXWrapData::CopyData(const KVXWrapData& other) {
  m_vecContours = other.m_vecContours;
  m_vecDir = other.m_vecDir;
  m_dLength = other.m_dLength;
  m_nWrapType = other.m_nWrapType;
}

bool KVXWrapData::WriteXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  // The document's reader maps type text id 1526 to KVXWrapData, so a wrap written here is
  // recreated as a wrap on reading.
  TiXmlNode* feature = writeFeatureHead(p, *this, 1526);
  if (feature == nullptr) return false;
  p.WriteContours(p.insertNode(feature, KVXResourceString(1426)), KVXResourceString(1455),
                  m_vecContours);
  // The parameters lie directly in [1430].
  TiXmlNode* part = p.insertNode(feature, KVXResourceString(1430));
  // Any kind other than 0 is written as [1550]. For example, kind 2 is written as [1550] and reads
  // back as 1.
  p.WriteString(part, KVXResourceString(1406), KVXResourceString(m_nWrapType == 0 ? 1549 : 1550));
  p.WriteDirection(part, KVXResourceString(1444), m_vecDir);
  p.WriteDouble(part, KVXResourceString(1551), m_dLength, true);
  writeFeatureColor(p, feature, *this);
  return true;
}

bool KVXWrapData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = p.GetCurNode();
  // The document sets the current node to the feature element before calling ReadXML.
  if (feature == nullptr) return false;
  readFeatureName(p, feature, *this);
  m_nDataType = KVX_WRAP;  // the type text is not looked at
  p.readContours(pathById(p, feature, {1426, 1455}), m_vecContours);

  // Only the text of [1549] gives kind 0; a missing or other text gives 1.
  // The kind text is compared up to 99 characters.
  std::string kind = textOf(p, pathById(p, feature, {1430, 1406})).substr(0, 99);
  m_nWrapType = kind == KVXResourceString(1549).c_str() ? 0 : 1;

  p.readDirection(pathById(p, feature, {1430, 1444}), m_vecDir);
  p.readDouble(pathById(p, feature, {1430, 1551}), m_dLength, true);
  readFeatureColor(p, feature, *this);
  return true;
}
