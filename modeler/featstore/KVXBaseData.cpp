/*
 * Base feature record: both constructors start with type none and flags false, and only the second
 * stores a parser. Copy construction and assignment both go through CopyData, which copies every
 * field. The base WriteXML and ReadXML do no work and report success.
 */
#include "modeler/featstore/KVXBaseData.h"

KVXBaseData::KVXBaseData()
    : m_nDataType(KVX_DATA_NONE), m_pParser(nullptr), m_bFlag(false), m_bColor(false) {}

KVXBaseData::KVXBaseData(XMLParser* parser, bool flag, bool color)
    : m_nDataType(KVX_DATA_NONE), m_pParser(parser), m_bFlag(flag), m_bColor(color) {}

// Members get defaults first and CopyData then overwrites all of them, so the copy matches other
// field for field.
KVXBaseData::KVXBaseData(const KVXBaseData& other)
    : m_nDataType(KVX_DATA_NONE), m_pParser(nullptr), m_bFlag(false), m_bColor(false) {
  CopyData(other);
}

KVXBaseData& KVXBaseData::operator=(const KVXBaseData& other) {
  if (this != &other) CopyData(other);
  return *this;
}

KVXBaseData::~KVXBaseData() = default;

bool KVXBaseData::WriteXML() { return true; }
bool KVXBaseData::ReadXML() { return true; }
KVXDataType KVXBaseData::GetDataType() const { return m_nDataType; }

void KVXBaseData::CopyData(const KVXBaseData& other) {
  m_strName = other.m_strName;
  m_nDataType = other.m_nDataType;
  // Only the pointer is copied, so both records then use the same parser.
  m_pParser = other.m_pParser;
  m_bFlag = other.m_bFlag;
  m_color = other.m_color;
  m_color2 = other.m_color2;
  m_bColor = other.m_bColor;
}
