/*
 * Stores a move-or-copy feature record as XML and reads it back, through the XMLParser given at
 * construction. WriteXML appends the shared feature head, then the name groups under [1404], then
 * a parameter block reached through [1430]. That block holds the copy flag, the copy count, the
 * parameter-form text and the move-type text, followed by the translation element [1540] or the
 * rotation element [1541]. ReadXML walks the same layout from the parser's current node.
 * ReleaseParams and CopyData keep each parameter pointer either null or owned by this record
 * alone.
 */
#include "modeler/featstore/KVXMoveCopyData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

namespace {
// Texts of the parameter forms 0, 1, 2.
constexpr unsigned kParamTypeIds[3] = {1534, 1535, 1489};
}  // namespace

// The data type stays 0 until the type text is read.
KVXMoveCopyData::KVXMoveCopyData() = default;

// Only the parser and the colour flag are set here, so move type kNone, form 0 and both null
// parameter pointers come from the in-class defaults. The destructor never deletes the parser, so
// the parser must outlive every WriteXML and ReadXML call.
KVXMoveCopyData::KVXMoveCopyData(XMLParser* parser, bool color) {
  m_pParser = parser;
  m_bColor = color;
}

// The base part is copied first. The pointers still hold their null defaults when CopyData runs,
// so its ReleaseParams deletes nothing here.
KVXMoveCopyData::KVXMoveCopyData(const KVXMoveCopyData& other) : KVXBaseData(other) {
  CopyData(other);
}

// The self-check is required, because CopyData would otherwise release this record's parameter
// objects and then copy from the freed ones.
KVXMoveCopyData& KVXMoveCopyData::operator=(const KVXMoveCopyData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXMoveCopyData::~KVXMoveCopyData() { ReleaseParams(); }

// Each pointer is nulled after its delete. The destructor, CopyData and the readers can then
// release again without deleting an object twice.
void KVXMoveCopyData::ReleaseParams() {
  delete m_pTranslate;
  m_pTranslate = nullptr;
  delete m_pRotate;
  m_pRotate = nullptr;
}

void KVXMoveCopyData::CopyData(const KVXMoveCopyData& other) {
  m_nMoveType = other.m_nMoveType;
  m_nParamType = other.m_nParamType;
  m_vecNameGroups = other.m_vecNameGroups;
  m_bOption1531 = other.m_bOption1531;
  m_nOption1532 = other.m_nOption1532;
  m_bOption = other.m_bOption;
  // The objects held before belong to no one else: release them, then own a
  // copy of exactly what the other record's move type needs.
  ReleaseParams();
  // Only the object matching the other record's move type is copied. A rotate record that also
  // held a translation object gives a copy with m_pTranslate null, and a kNone record copies
  // neither.
  if (other.m_nMoveType == kTranslate && other.m_pTranslate != nullptr)
    m_pTranslate = new KVXTranslateParam(*other.m_pTranslate);
  else if (other.m_nMoveType == kRotate && other.m_pRotate != nullptr)
    m_pRotate = new KVXRotateParam(*other.m_pRotate);
}

// ---- writing ----

bool KVXMoveCopyData::writeTranslateParam(TiXmlNode* block) {
  // Forms 0 and 1 write only the direction [1546], while form 2 adds the distance [1548]. Any
  // other form leaves [1540] empty. WriteXML checks m_pTranslate before calling.
  XMLParser& p = *m_pParser;
  TiXmlNode* element = p.insertNode(block, KVXResourceString(1540));
  if (m_nParamType == 0 || m_nParamType == 1) {
    p.WriteDirection(element, KVXResourceString(1546), m_pTranslate->m_vecDir);
  } else if (m_nParamType == 2) {
    p.WriteDirection(element, KVXResourceString(1546), m_pTranslate->m_vecDir);
    p.WriteDouble(element, KVXResourceString(1548), m_pTranslate->m_dDistance, true);
  }
  return true;
}

bool KVXMoveCopyData::writeRotateParam(TiXmlNode* block) {
  XMLParser& p = *m_pParser;
  TiXmlNode* element = p.insertNode(block, KVXResourceString(1541));
  // Forms 0 and 1 write the centre and three angles. Form 2 writes the axis direction, an axis
  // point and only the first angle, under [1434] rather than [1543]. readRotateParam expects the
  // same split, so the two must change together.
  const KVXRotateParam& r = *m_pRotate;
  if (m_nParamType == 0 || m_nParamType == 1) {
    p.WritePoint(element, KVXResourceString(1542), r.m_ptCenter);
    p.WriteAngle(element, KVXResourceString(1543), r.m_dAngle1);
    p.WriteAngle(element, KVXResourceString(1544), r.m_dAngle2);
    p.WriteAngle(element, KVXResourceString(1545), r.m_dAngle3);
  } else if (m_nParamType == 2) {
    p.WriteDirection(element, KVXResourceString(1546), r.m_vecAxisDir);
    p.WritePoint(element, KVXResourceString(1547), r.m_ptAxis);
    p.WriteAngle(element, KVXResourceString(1434), r.m_dAngle1);
  }
  return true;
}

bool KVXMoveCopyData::WriteXML() {
  // Fails without a parser, or when the head cannot be appended; otherwise the result is true
  // whatever was written.
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = writeFeatureHead(p, *this, 1525);
  if (feature == nullptr) return false;
  // [1404] is inserted even for an empty group vector. Each group becomes one [1507] holding its
  // names.
  writeNameGroups(p, p.insertNode(feature, KVXResourceString(1404)), m_vecNameGroups);

  // This record's parameter part holds the block directly.
  TiXmlNode* block = p.insertNode(p.insertNode(feature, KVXResourceString(1430)),
                                  KVXResourceString(1401));
  p.WriteBool(block, KVXResourceString(1531), m_bOption1531);
  p.WriteInt(block, KVXResourceString(1532), m_nOption1532);
  // A form outside 0..2 writes no [1533]. A fresh record reading the file back therefore keeps
  // form 0.
  if (m_nParamType >= 0 && m_nParamType <= 2)
    p.WriteString(block, KVXResourceString(1533), KVXResourceString(kParamTypeIds[m_nParamType]));
  // A parameter object that the record does not hold writes nothing.
  if (m_nMoveType == kRotate) {
    // The move-type text [1539] comes before its parameter element. A kNone record writes neither.
    p.WriteString(block, KVXResourceString(1539), KVXResourceString(1537));
    if (m_pRotate != nullptr) writeRotateParam(block);
  } else if (m_nMoveType == kTranslate) {
    p.WriteString(block, KVXResourceString(1539), KVXResourceString(1538));
    if (m_pTranslate != nullptr) writeTranslateParam(block);
  }
  writeFeatureColor(p, feature, *this);
  return true;
}

// ---- reading ----

bool KVXMoveCopyData::readTranslateParam(TiXmlNode* element) {
  XMLParser& p = *m_pParser;
  delete m_pTranslate;  // a second reading replaces the first one's object
  m_pTranslate = new KVXTranslateParam();
  p.readDirection(findById(p, element, 1546), m_pTranslate->m_vecDir);
  // The distance is optional. It is written only for form 2 but read whenever present, whatever
  // the form.
  if (TiXmlNode* distance = findById(p, element, 1548))
    p.readDouble(distance, m_pTranslate->m_dDistance, true);
  return true;
}

bool KVXMoveCopyData::readRotateParam(TiXmlNode* element) {
  XMLParser& p = *m_pParser;
  // Replaces any earlier rotation object. With a form outside 0..2 the new object keeps its
  // default values.
  delete m_pRotate;
  m_pRotate = new KVXRotateParam();
  KVXRotateParam& r = *m_pRotate;
  if (m_nParamType == 0 || m_nParamType == 1) {
    p.readPoint(findById(p, element, 1542), r.m_ptCenter);
    p.readAngle(findById(p, element, 1543), r.m_dAngle1);
    p.readAngle(findById(p, element, 1544), r.m_dAngle2);
    p.readAngle(findById(p, element, 1545), r.m_dAngle3);
  } else if (m_nParamType == 2) {
    p.readDirection(findById(p, element, 1546), r.m_vecAxisDir);
    p.readPoint(findById(p, element, 1547), r.m_ptAxis);
    p.readAngle(findById(p, element, 1434), r.m_dAngle1);
  }
  return true;
}

bool KVXMoveCopyData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  // Reads the feature element on which the caller has positioned the parser.
  TiXmlNode* feature = p.GetCurNode();
  if (feature == nullptr) return false;
  // Accepts only the type text [1525], the same id that WriteXML passes to writeFeatureHead.
  readNameAndType(p, feature, *this, {{1525, KVX_MOVE_COPY}});

  // Each row under [1404] becomes one group, appended after whatever m_vecNameGroups already
  // holds.
  if (TiXmlNode* table = findById(p, feature, 1404)) {
    for (TiXmlNode* row = table->FirstChildElement(); row; row = p.next(row)) {
      std::vector<std::string> names;
      readNamesFrom(p, row->FirstChildElement(), names);
      m_vecNameGroups.push_back(names);
    }
  }

  TiXmlNode* part = findById(p, feature, 1430);
  // The block is the first child element of [1430], where WriteXML puts [1401]. Without it only
  // the colour is read.
  TiXmlNode* block = part == nullptr ? nullptr : part->FirstChildElement();
  if (block != nullptr) {
    p.readBool(findById(p, block, 1531), m_bOption1531);
    p.readInt(findById(p, block, 1532), m_nOption1532);

    std::string form;
    if (p.readString(findById(p, block, 1533), form)) {
      // Compares with forms 2, 1, 0 in that order and stops at the first match. An unknown text
      // keeps the previous form.
      for (int i : {2, 1, 0}) {
        if (form == KVXResourceString(kParamTypeIds[i]).c_str()) {
          m_nParamType = i;
          break;
        }
      }
    }

    std::string move;
    // The form must be known before this point, because readRotateParam picks its fields by
    // m_nParamType. An unknown move text leaves the move type and the parameters unchanged.
    if (p.readString(findById(p, block, 1539), move)) {
      if (move == KVXResourceString(1538).c_str()) {
        m_nMoveType = kTranslate;
        readTranslateParam(findById(p, block, 1540));
      } else if (move == KVXResourceString(1537).c_str()) {
        m_nMoveType = kRotate;
        readRotateParam(findById(p, block, 1541));
      }
    }
  }
  readFeatureColor(p, feature, *this);
  return true;
}
