/*
 * Chamfer feature record. WriteXML creates the feature head and writes the edge contours, the
 * nested edge-flag lists, a parameter block (type, two values, option) and the colour. ReadXML
 * reads the same parts from the parser's current node. Copying goes through the base copy and then
 * CopyData.
 */
#include "modeler/featstore/KVXChamferData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

KVXChamferData::KVXChamferData() { m_nDataType = KVX_CHAMFER; }

// Not delegating: the base default constructor runs first, then the type, parser and colour flag
// are set; other members keep their in-class defaults.
KVXChamferData::KVXChamferData(XMLParser* parser, bool color) {
  m_nDataType = KVX_CHAMFER;
  m_pParser = parser;
  m_bColor = color;
}

KVXChamferData::KVXChamferData(const KVXChamferData& other) : KVXBaseData(other) {
  CopyData(other);
}

KVXChamferData& KVXChamferData::operator=(const KVXChamferData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXChamferData::~KVXChamferData() = default;

void KVXChamferData::CopyData(const KVXChamferData& other) {
  m_vecContours = other.m_vecContours;
  m_vecEdgeFlags = other.m_vecEdgeFlags;
  m_nChamferType = other.m_nChamferType;
  m_dValue1 = other.m_dValue1;
  m_dValue2 = other.m_dValue2;
  m_bOption1530 = other.m_bOption1530;
}

bool KVXChamferData::WriteXML() {
  // With no parser nothing is written and false is returned.
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = writeFeatureHead(p, *this, 1417);
  if (feature == nullptr) return false;
  p.WriteContours(feature, KVXResourceString(1426), m_vecContours);
  TiXmlNode* edges = p.insertNode(feature, KVXResourceString(1427));
  // Each inner list gets its own [1428] node under [1427], with one [1429] entry per flag. An
  // empty inner list still writes an empty node, so the list count survives a round trip.
  for (const std::vector<bool>& flags : m_vecEdgeFlags) {
    TiXmlNode* list = p.insertNode(edges, KVXResourceString(1428));
    for (bool flag : flags) p.WriteBool(list, KVXResourceString(1429), flag);
  }
  TiXmlNode* block = writeParameterPart(p, feature);
  p.WriteInt(block, KVXResourceString(1431), m_nChamferType);
  p.WriteDouble(block, KVXResourceString(1432), m_dValue1, true);
  p.WriteDouble(block, KVXResourceString(1433), m_dValue2, true);
  p.WriteBool(block, KVXResourceString(1530), m_bOption1530);
  writeFeatureColor(p, feature, *this);
  return true;
}

bool KVXChamferData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  // Reading starts from the parser's current node, which the caller must have positioned on the
  // feature.
  TiXmlNode* feature = p.GetCurNode();
  if (feature == nullptr) return false;
  readNameAndType(p, feature, *this, {{1417, KVX_CHAMFER}});
  p.readContours(findById(p, feature, 1426), m_vecContours);

  // Every child element counts as a list and every grandchild as one flag; names are not checked.
  // Each flag starts false before readBool, and lists are appended to any already held.
  if (TiXmlNode* edges = findById(p, feature, 1427)) {
    for (TiXmlNode* list = edges->FirstChildElement(); list; list = p.next(list)) {
      std::vector<bool> flags;
      for (TiXmlNode* f = list->FirstChildElement(); f; f = p.next(f)) {
        bool flag = false;
        p.readBool(f, flag);
        flags.push_back(flag);
      }
      m_vecEdgeFlags.push_back(flags);
    }
  }

  TiXmlNode* block = pathById(p, feature, {1430, 1401});
  int type = 0;
  p.readInt(childById(p, block, 1431), type);
  // Only 1 is kept; any other value becomes 2. A missing entry leaves type 0, so it also becomes
  // 2.
  m_nChamferType = type == 1 ? 1 : 2;
  p.readDouble(childById(p, block, 1432), m_dValue1, true);
  p.readDouble(childById(p, block, 1433), m_dValue2, true);
  TiXmlNode* option1530 = childById(p, block, 1530);
  // A missing option means true. When present it is read over the current value.
  if (option1530 == nullptr) m_bOption1530 = true;
  else p.readBool(option1530, m_bOption1530);
  readFeatureColor(p, feature, *this);
  return true;
}
