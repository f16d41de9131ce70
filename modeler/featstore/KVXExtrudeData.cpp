/*
 * Stores an extrusion record with one or two directions and moves it to and from XML. Each
 * direction holds its end value as an untyped pointer whose real type follows from the end type
 * and, for up-to-surface, the sub-kind. cloneEndValue and deleteEndValue switch on that same pair,
 * so copies allocate and the destructor frees the right type. WriteXML writes the start entity,
 * the first direction, the both-directions flag and, only when that flag is set, the second
 * direction. ReadXML reads them in that order and appends each direction it finds to m_vecDirData.
 */
#include "modeler/featstore/KVXExtrudeData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

namespace {

// A new held object of the same kind and value, or null.
void* cloneEndValue(const ExtrudeDirData& d) {
  // A through-all direction or an unknown kind yields null, as does an up-to-surface sub-kind
  // other than 0 or 1.
  if (d.m_pEndValue == nullptr) return nullptr;
  switch (d.m_nEndType) {
    case ExtrudeDirData::kBlind:
    case ExtrudeDirData::kMidPlane:
      return new double(*static_cast<const double*>(d.m_pEndValue));
    case ExtrudeDirData::kUpToPoint:
      return new KVXPoint(*static_cast<const KVXPoint*>(d.m_pEndValue));
    case ExtrudeDirData::kUpToSurface:
      if (d.m_nEndSubType == 0) return new KVXFace(*static_cast<const KVXFace*>(d.m_pEndValue));
      if (d.m_nEndSubType == 1) return new KVXPlane(*static_cast<const KVXPlane*>(d.m_pEndValue));
      return nullptr;
    default:
      return nullptr;
  }
}

// This must see the same end type and sub-kind as when the value was made, or the delete uses the
// wrong type. The pointer is nulled afterwards, so a second call deletes nothing.
void deleteEndValue(ExtrudeDirData& d) {
  switch (d.m_nEndType) {
    case ExtrudeDirData::kBlind:
    case ExtrudeDirData::kMidPlane:
      delete static_cast<double*>(d.m_pEndValue);
      break;
    case ExtrudeDirData::kUpToPoint:
      delete static_cast<KVXPoint*>(d.m_pEndValue);
      break;
    case ExtrudeDirData::kUpToSurface:
      if (d.m_nEndSubType == 0) delete static_cast<KVXFace*>(d.m_pEndValue);
      else if (d.m_nEndSubType == 1) delete static_cast<KVXPlane*>(d.m_pEndValue);
      break;
    default:
      break;
  }
  d.m_pEndValue = nullptr;
}

}  // namespace

KVXExtrudeData::KVXExtrudeData() { m_nDataType = KVX_EXTRUDE_BOSS; }

KVXExtrudeData::KVXExtrudeData(XMLParser* parser, bool color) {
  m_nDataType = KVX_EXTRUDE_BOSS;
  m_pParser = parser;
  m_bColor = color;
}

KVXExtrudeData::KVXExtrudeData(const KVXExtrudeData& other) : KVXBaseData(other) {
  CopyData(other);
}

KVXExtrudeData& KVXExtrudeData::operator=(const KVXExtrudeData& other) {
  // The self check matters here. CopyData first releases this record's directions, which on
  // self-assignment would free the very values it is about to clone.
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXExtrudeData::~KVXExtrudeData() { ReleaseExtrudeDirData(); }

void KVXExtrudeData::ReleaseExtrudeDirData() {
  for (ExtrudeDirData& d : m_vecDirData) deleteEndValue(d);
  m_vecDirData.clear();
}

void KVXExtrudeData::CopyData(const KVXExtrudeData& other) {
  m_vecContours = other.m_vecContours;
  m_nFromEntity = other.m_nFromEntity;
  m_bBothDirections = other.m_bBothDirections;
  m_bOption1442 = other.m_bOption1442;
  m_bOption1443 = other.m_bOption1443;
  m_ptFrom = other.m_ptFrom;
  ReleaseExtrudeDirData();
  for (const ExtrudeDirData& d : other.m_vecDirData) {
    // Directions with an end type outside 0 to 4 are dropped, so the copy can hold fewer
    // directions than the source.
    if (d.m_nEndType < ExtrudeDirData::kBlind || d.m_nEndType > ExtrudeDirData::kUpToSurface)
      continue;
    // The plain copy shares the source's pointer until the next line replaces it with a fresh
    // clone, so each record owns its own values.
    ExtrudeDirData copy = d;
    copy.m_pEndValue = cloneEndValue(d);
    m_vecDirData.push_back(copy);
  }
}

// ---- writing ----

void KVXExtrudeData::WriteFromEntity(TiXmlNode* block) {
  // Only 0 and 1 write anything; any other value leaves no start entity in the block.
  if (m_nFromEntity == 0) m_pParser->insertNode(block, KVXResourceString(1450));
  else if (m_nFromEntity == 1) m_pParser->WritePoint(block, KVXResourceString(1451), m_ptFrom);
}

void KVXExtrudeData::WriteEndCondition(TiXmlNode* block, int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_vecDirData.size()) return;
  const ExtrudeDirData& d = m_vecDirData[static_cast<size_t>(index)];
  XMLParser& p = *m_pParser;
  // Index 1 uses the second-direction ids 1445 and 1511, and any other index uses the
  // first-direction ids 1444 and 1475.
  p.WriteDirection(block, KVXResourceString(index == 1 ? 1445 : 1444), d.m_vecDir);
  // The condition element follows the direction element directly, which ReadEndCondition relies on
  // when it takes the next sibling. It is inserted even when no value follows, leaving it empty.
  TiXmlNode* condition = p.insertNode(block, KVXResourceString(index == 1 ? 1511 : 1475));

  // A held value that is missing writes nothing for it.
  const void* v = d.m_pEndValue;
  switch (d.m_nEndType) {
    case ExtrudeDirData::kBlind:
      if (v) p.WriteDouble(condition, KVXResourceString(1446), *static_cast<const double*>(v), true);
      break;
    case ExtrudeDirData::kThroughAll:
      // Through-all holds no value; the integer 1 only marks the kind, since the reader checks
      // just the element name.
      p.WriteInt(condition, KVXResourceString(1448), 1);
      break;
    case ExtrudeDirData::kUpToPoint:
      if (v) p.WritePoint(condition, KVXResourceString(1447), *static_cast<const KVXPoint*>(v));
      break;
    case ExtrudeDirData::kMidPlane:
      if (v) p.WriteDouble(condition, KVXResourceString(1449), *static_cast<const double*>(v), true);
      break;
    case ExtrudeDirData::kUpToSurface:
      if (v == nullptr) break;
      if (d.m_nEndSubType == 0) {
        p.WriteFace(condition, KVXResourceString(1527), *static_cast<const KVXFace*>(v));
      } else if (d.m_nEndSubType == 1) {
        TiXmlNode* upToPlane = p.insertNode(condition, KVXResourceString(1528));
        p.WritePlane(upToPlane, KVXResourceString(1465), *static_cast<const KVXPlane*>(v));
      }
      break;
    default:
      break;
  }
}

bool KVXExtrudeData::WriteXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  // Types 1 to 3 pass their type text id, e.g. 2 gives 1408; any other type passes 0.
  unsigned typeId = (m_nDataType >= KVX_EXTRUDE_BOSS && m_nDataType <= KVX_EXTRUDE_VARIANT)
                        ? KVXDataTypeTextId(m_nDataType)
                        : 0;
  TiXmlNode* feature = writeFeatureHead(p, *this, typeId);
  if (feature == nullptr) return false;
  p.WriteContours(feature, KVXResourceString(1426), m_vecContours);
  TiXmlNode* block = writeParameterPart(p, feature);
  WriteFromEntity(block);
  WriteEndCondition(block, 0);
  p.WriteBool(block, KVXResourceString(1441), m_bBothDirections);
  if (m_bBothDirections) WriteEndCondition(block, 1);
  // A cut writes the 1442 flag and every other type writes the 1443 flag, never both; ReadXML
  // makes the same choice.
  if (m_nDataType == KVX_EXTRUDE_CUT) p.WriteBool(block, KVXResourceString(1442), m_bOption1442);
  else p.WriteBool(block, KVXResourceString(1443), m_bOption1443);
  writeFeatureColor(p, feature, *this);
  return true;
}

// ---- reading ----

void KVXExtrudeData::ReadFromEntity(TiXmlNode* feature) {
  // The 1450 marker wins over a 1451 point. With neither present, m_nFromEntity keeps its current
  // value.
  if (findById(*m_pParser, feature, 1450) != nullptr) {
    m_nFromEntity = 0;
    return;
  }
  if (TiXmlNode* from = findById(*m_pParser, feature, 1451)) {
    m_nFromEntity = 1;
    m_pParser->readPoint(from, m_ptFrom);
  }
}

void KVXExtrudeData::ReadEndCondition(TiXmlNode* feature, int index) {
  XMLParser& p = *m_pParser;
  // The direction is looked for under the parameter block; when it is missing, m_vecDirData is
  // left unchanged.
  TiXmlNode* direction = pathById(p, feature, {1430, 1401, index == 1 ? 1445u : 1444u});
  if (direction == nullptr) return;  // no such direction in the file

  ExtrudeDirData d;
  p.readDirection(direction, d.m_vecDir);
  TiXmlNode* condition = p.next(direction);
  // The first child of the condition element names the end kind. When it is missing or matches
  // none of the ids, the direction keeps the default kind kUpToPoint with a null value, which
  // WriteEndCondition then writes as an empty condition.
  TiXmlNode* kind = condition == nullptr ? nullptr : condition->FirstChildElement();
  if (kind != nullptr) {
    if (p.isEqual(kind, KVXResourceString(1446))) {
      auto* depth = new double(0);
      p.readDouble(kind, *depth, true);
      d.m_nEndType = ExtrudeDirData::kBlind;
      d.m_pEndValue = depth;
    } else if (p.isEqual(kind, KVXResourceString(1447))) {
      auto* point = new KVXPoint();
      p.readPoint(kind, *point);
      d.m_nEndType = ExtrudeDirData::kUpToPoint;
      d.m_pEndValue = point;
    } else if (p.isEqual(kind, KVXResourceString(1448))) {
      d.m_nEndType = ExtrudeDirData::kThroughAll;
    } else if (p.isEqual(kind, KVXResourceString(1449))) {
      auto* depth = new double(0);
      p.readDouble(kind, *depth, true);
      d.m_nEndType = ExtrudeDirData::kMidPlane;
      d.m_pEndValue = depth;
    } else if (p.isEqual(kind, KVXResourceString(1527))) {
      auto* face = new KVXFace();
      p.readFace(kind, *face);
      d.m_nEndType = ExtrudeDirData::kUpToSurface;
      d.m_nEndSubType = 0;
      d.m_pEndValue = face;
    } else if (p.isEqual(kind, KVXResourceString(1528))) {
      auto* plane = new KVXPlane();
      p.readPlane(kind, *plane);
      d.m_nEndType = ExtrudeDirData::kUpToSurface;
      d.m_nEndSubType = 1;
      d.m_pEndValue = plane;
    }
  }
  m_vecDirData.push_back(d);
}

bool KVXExtrudeData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = p.GetCurNode();
  if (feature == nullptr) return false;
  readNameAndType(p, feature, *this,
                  {{1407, KVX_EXTRUDE_BOSS}, {1408, KVX_EXTRUDE_CUT}, {1409, KVX_EXTRUDE_VARIANT}});
  p.readContours(findById(p, feature, 1426), m_vecContours);
  ReadFromEntity(feature);
  ReadEndCondition(feature, 0);
  // The flag must be read before the second direction, since only a true flag reads it.
  p.readBool(pathById(p, feature, {1430, 1401, 1441}), m_bBothDirections);
  if (m_bBothDirections) ReadEndCondition(feature, 1);
  // m_nDataType was set by readNameAndType above, so the choice between 1442 and 1443 follows the
  // type found in the file.
  if (m_nDataType == KVX_EXTRUDE_CUT)
    p.readBool(pathById(p, feature, {1430, 1401, 1442}), m_bOption1442);
  else
    p.readBool(pathById(p, feature, {1430, 1401, 1443}), m_bOption1443);
  readFeatureColor(p, feature, *this);
  return true;
}
