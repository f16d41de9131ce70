/*
 * Stores a fillet record (its edges as contours, plus an integer option, a radius and two flags)
 * and moves it to and from XML with the parser given at construction. Reading mirrors writing id
 * for id. Both return false only when the parser or the feature element is missing.
 */
#include "modeler/featstore/KVXFilletData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

KVXFilletData::KVXFilletData() { m_nDataType = KVX_FILLET; }

KVXFilletData::KVXFilletData(XMLParser* parser, bool color) {
  m_nDataType = KVX_FILLET;
  m_pParser = parser;
  m_bColor = color;
}

KVXFilletData::KVXFilletData(const KVXFilletData& other) : KVXBaseData(other) { CopyData(other); }

KVXFilletData& KVXFilletData::operator=(const KVXFilletData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXFilletData::~KVXFilletData() = default;

void KVXFilletData::CopyData(const KVXFilletData& other) {
  m_vecContours = other.m_vecContours;
  m_nOption1452 = other.m_nOption1452;
  m_dRadius = other.m_dRadius;
  m_bOption1530 = other.m_bOption1530;
  m_bOption1454 = other.m_bOption1454;
}

bool KVXFilletData::WriteXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  // The fillet has one data type and always writes its type text.
  TiXmlNode* feature = writeFeatureHead(p, *this, 1416);
  if (feature == nullptr) return false;
  p.WriteContours(feature, KVXResourceString(1426), m_vecContours);
  TiXmlNode* block = writeParameterPart(p, feature);
  p.WriteInt(block, KVXResourceString(1452), m_nOption1452);
  // readDouble gets the same trailing true, so the radius is handled alike both ways.
  p.WriteDouble(block, KVXResourceString(1453), m_dRadius, true);
  p.WriteBool(block, KVXResourceString(1530), m_bOption1530);
  p.WriteBool(block, KVXResourceString(1454), m_bOption1454);
  writeFeatureColor(p, feature, *this);
  return true;
}

bool KVXFilletData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = p.GetCurNode();
  if (feature == nullptr) return false;
  readNameAndType(p, feature, *this, {{1416, KVX_FILLET}});
  p.readContours(findById(p, feature, 1426), m_vecContours);
  // All four values are looked up as children of the block reached through ids 1430 then 1401.
  TiXmlNode* block = pathById(p, feature, {1430, 1401});
  p.readInt(childById(p, block, 1452), m_nOption1452);
  p.readDouble(childById(p, block, 1453), m_dRadius, true);
  // An absent 1530 element sets the flag to true rather than keeping the old value, so a file
  // without it reads as true even into a record whose flag was false.
  TiXmlNode* option1530 = childById(p, block, 1530);
  if (option1530 == nullptr) m_bOption1530 = true;
  else p.readBool(option1530, m_bOption1530);
  p.readBool(childById(p, block, 1454), m_bOption1454);
  readFeatureColor(p, feature, *this);
  return true;
}
