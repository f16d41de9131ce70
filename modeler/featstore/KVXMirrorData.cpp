/*
 * Stores a mirror feature record and maps it to and from the XML tree through m_pParser; without
 * it both WriteXML and ReadXML return false. The record is written as a head of type 1420, the
 * list of features to mirror, and a parameter block with the mirror plane followed by three
 * options, then the colour. ReadXML starts at the parser's current node and reads the same layout.
 * Copies take the base record first and this record's fields through CopyData.
 */
#include "modeler/featstore/KVXMirrorData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

KVXMirrorData::KVXMirrorData() { m_nDataType = KVX_MIRROR; }

KVXMirrorData::KVXMirrorData(XMLParser* parser, bool color) {
  m_nDataType = KVX_MIRROR;
  m_pParser = parser;
  m_bColor = color;
}

KVXMirrorData::KVXMirrorData(const KVXMirrorData& other) : KVXBaseData(other) { CopyData(other); }

KVXMirrorData& KVXMirrorData::operator=(const KVXMirrorData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXMirrorData::~KVXMirrorData() = default;

void KVXMirrorData::CopyData(const KVXMirrorData& other) {
  m_nNameLayout = other.m_nNameLayout;
  m_vecNameGroups = other.m_vecNameGroups;
  m_vecFeatureNames = other.m_vecFeatureNames;
  m_planeMirror = other.m_planeMirror;
  m_bOption1466 = other.m_bOption1466;
  m_bOption1440 = other.m_bOption1440;
  m_bOption1443 = other.m_bOption1443;
}

bool KVXMirrorData::WriteXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = writeFeatureHead(p, *this, 1420);
  if (feature == nullptr) return false;
  writeFeatureNameList(p, feature, m_nNameLayout, m_vecFeatureNames, m_vecNameGroups);
  TiXmlNode* block = writeParameterPart(p, feature);
  // The plane goes first in the parameter block, under element 1465.
  p.WritePlane(block, KVXResourceString(1465), m_planeMirror);
  p.WriteBool(block, KVXResourceString(1466), m_bOption1466);
  p.WriteBool(block, KVXResourceString(1440), m_bOption1440);
  p.WriteBool(block, KVXResourceString(1443), m_bOption1443);
  writeFeatureColor(p, feature, *this);
  return true;
}

bool KVXMirrorData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = p.GetCurNode();
  if (feature == nullptr) return false;
  readNameAndType(p, feature, *this, {{1420, KVX_MIRROR}});
  readFeatureNameList(p, feature, m_nNameLayout, m_vecFeatureNames, m_vecNameGroups);
  TiXmlNode* block = pathById(p, feature, {1430, 1401});
  // The plane is read from the block itself, not from a 1465 child as the options are.
  p.readPlane(block, m_planeMirror);
  p.readBool(childById(p, block, 1466), m_bOption1466);
  p.readBool(childById(p, block, 1440), m_bOption1440);
  p.readBool(childById(p, block, 1443), m_bOption1443);
  readFeatureColor(p, feature, *this);
  return true;
}
