/*
 * Holds a thicken record's contour list. ReadXML and WriteXML do nothing and report success, so
 * the contours hold only what copying or direct assignment puts there.
 */
#include "modeler/featstore/KVXThickenData.h"

KVXThickenData::KVXThickenData() { m_nDataType = KVX_EXTRUDE_BOSS; }

KVXThickenData::KVXThickenData(XMLParser* parser) {
  m_nDataType = KVX_EXTRUDE_BOSS;
  m_pParser = parser;
}

KVXThickenData::KVXThickenData(const KVXThickenData& other) : KVXBaseData(other) {
  CopyData(other);
}

KVXThickenData& KVXThickenData::operator=(const KVXThickenData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXThickenData::~KVXThickenData() = default;

bool KVXThickenData::WriteXML() { return true; }
bool KVXThickenData::ReadXML() { return true; }

void KVXThickenData::CopyData(const KVXThickenData& other) { m_vecContours = other.m_vecContours; }
