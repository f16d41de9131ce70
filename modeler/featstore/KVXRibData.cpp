/*
 * Holds a rib feature record: the rib contours in m_face and one direction. WriteXML writes the
 * feature head with type text 1552, the contours nested in container 1426 under element 1553, the
 * direction under 1430/1444, and the colour. ReadXML walks the same paths from the parser's
 * current node.
 */
#include "modeler/featstore/KVXRibData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

KVXRibData::KVXRibData() { m_nDataType = KVX_RIB; }

KVXRibData::KVXRibData(XMLParser* parser, bool color) {
  m_nDataType = KVX_RIB;
  m_pParser = parser;
  m_bColor = color;
}

KVXRibData::KVXRibData(const KVXRibData& other) : KVXBaseData(other) { CopyData(other); }

KVXRibData& KVXRibData::operator=(const KVXRibData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXRibData::~KVXRibData() = default;

// Copies only the two members of this class. The base part is copied by the callers.
void KVXRibData::CopyData(const KVXRibData& other) {
  m_face = other.m_face;
  m_vecDir = other.m_vecDir;
}

bool KVXRibData::WriteXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = writeFeatureHead(p, *this, 1552);
  if (feature == nullptr) return false;
  // The contours are nested two levels deep. ReadXML finds them by searching for 1553 inside 1426.
  p.WriteContours(p.insertNode(feature, KVXResourceString(1426)), KVXResourceString(1553),
                  m_face.m_contours);
  p.WriteDirection(p.insertNode(feature, KVXResourceString(1430)), KVXResourceString(1444), m_vecDir);
  writeFeatureColor(p, feature, *this);
  return true;
}

bool KVXRibData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = p.GetCurNode();
  if (feature == nullptr) return false;
  readNameAndType(p, feature, *this, {{1552, KVX_RIB}});
  p.readContours(findById(p, findById(p, feature, 1426), 1553), m_face.m_contours);
  // The direction is taken from child 1444 of element 1430, the same place WriteXML puts it.
  p.readDirection(childById(p, findById(p, feature, 1430), 1444), m_vecDir);
  readFeatureColor(p, feature, *this);
  return true;
}
