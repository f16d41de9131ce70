#include "modeler/featstore/KVXXMLOperation.h"

#include <tinyxml.h>

#include <cstring>
#include <typeinfo>

#include "modeler/featstore/KVXRecords.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/KVXSpecialModels.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace {

using RS = KVXResourceString;

// A new ordinary record of the class that a type text names, or null.
KVXBaseData* newRecordByTypeText(const std::string& text, XMLParser* parser, bool color) {
  struct Kind {
    unsigned id;
    KVXBaseData* (*make)(XMLParser*, bool);
  };
  static const Kind kinds[] = {
      {1407, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXExtrudeData(p, c); }},
      {1408, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXExtrudeData(p, c); }},
      {1409, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXExtrudeData(p, c); }},
      {1410, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXRevolveData(p, c); }},
      {1411, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXRevolveData(p, c); }},
      {1412, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXSweepData(p, c); }},
      {1413, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXSweepData(p, c); }},
      {1414, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXLoftData(p, c); }},
      {1415, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXLoftData(p, c); }},
      {1416, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXFilletData(p, c); }},
      {1417, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXChamferData(p, c); }},
      {1418, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXCirPatternData(p, c); }},
      {1419, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXLPatternData(p, c); }},
      {1420, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXMirrorData(p, c); }},
      {1421, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXShellData(p, c); }},
      {1525, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXMoveCopyData(p, c); }},
      {1526, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXWrapData(p, c); }},
      {1552, [](XMLParser* p, bool c) -> KVXBaseData* { return new KVXRibData(p, c); }},
  };
  for (const Kind& k : kinds)
    if (text == RS(k.id).c_str()) return k.make(parser, color);
  return nullptr;
}

// A copy of an ordinary record made by its own class's copy constructor, or
// null for a record of another class.
KVXBaseData* copyOrdinaryRecord(const KVXBaseData& r) {
#define KVX_COPY_AS(Class) \
  if (typeid(r) == typeid(Class)) return new Class(static_cast<const Class&>(r));
  KVX_COPY_AS(KVXExtrudeData)
  KVX_COPY_AS(KVXRevolveData)
  KVX_COPY_AS(KVXSweepData)
  KVX_COPY_AS(KVXLoftData)
  KVX_COPY_AS(KVXFilletData)
  KVX_COPY_AS(KVXChamferData)
  KVX_COPY_AS(KVXShellData)
  KVX_COPY_AS(KVXCirPatternData)
  KVX_COPY_AS(KVXLPatternData)
  KVX_COPY_AS(KVXMirrorData)
  KVX_COPY_AS(KVXMoveCopyData)
  KVX_COPY_AS(KVXWrapData)
  KVX_COPY_AS(KVXRibData)
  KVX_COPY_AS(KVXThickenData)
  KVX_COPY_AS(KVXBaseData)
#undef KVX_COPY_AS
  return nullptr;
}

// The type text of a feature or special-model element: the text of the first
// [1406] found depth-first, "" when there is none.
std::string typeTextOf(XMLParser& parser, TiXmlNode* element) {
  TiXmlNode* type = nullptr;
  std::string text;
  if (parser.findChild(element, RS(1406), type)) parser.readString(type, text);
  return text;
}

}  // namespace

KVXXMLOperation::KVXXMLOperation(int accuracy, KVXDataUnit unit)
    : m_parser(3.1415926535898, 0.001),
      m_eUnit(unit),
      m_bColor(false),
      m_pSpecialModel(nullptr),
      m_nAccuracy(accuracy) {}

KVXXMLOperation::~KVXXMLOperation() { Release(); }

KVXXMLOperation::KVXXMLOperation(const KVXXMLOperation& other)
    : m_parser(other.m_parser),
      m_eUnit(other.m_eUnit),
      m_bColor(false),
      m_pSpecialModel(nullptr),
      m_nAccuracy(other.m_nAccuracy) {
  CopyFrom(other);
}

KVXXMLOperation& KVXXMLOperation::operator=(const KVXXMLOperation& other) {
  if (this != &other) {
    Release();
    m_parser = other.m_parser;
    m_eUnit = other.m_eUnit;
    m_nAccuracy = other.m_nAccuracy;
    CopyFrom(other);
  }
  return *this;
}

void KVXXMLOperation::CopyFrom(const KVXXMLOperation& other) {
  // Records that read from or write to the other document's parser use this
  // document's parser, which refers to the same tree.
  auto reparent = [&](KVXBaseData* copy) {
    if (copy != nullptr && copy->m_pParser == &other.m_parser) copy->m_pParser = &m_parser;
    return copy;
  };
  m_paramSteps = other.m_paramSteps;
  m_bColor = other.m_bColor;
  m_groupColors = other.m_groupColors;
  m_faceColors = other.m_faceColors;
  m_featureTable = other.m_featureTable;
  for (const KVXBaseData* r : other.m_records)
    if (KVXBaseData* copy = r == nullptr ? nullptr : copyOrdinaryRecord(*r))
      m_records.push_back(reparent(copy));
  for (const KVXFace* f : other.m_faces)
    if (f != nullptr) m_faces.push_back(new KVXFace(*f));
  if (other.m_pSpecialModel != nullptr)
    m_pSpecialModel = reparent(CopySpecialModel(*other.m_pSpecialModel));
}

void KVXXMLOperation::Release() {
  for (KVXBaseData* r : m_records) delete r;
  m_records.clear();
  for (KVXFace* f : m_faces) delete f;
  m_faces.clear();
  delete m_pSpecialModel;
  m_pSpecialModel = nullptr;
  m_paramSteps.clear();
  m_groupColors.clear();
  m_faceColors.clear();
  m_featureTable.clear();
  m_bColor = false;
}

// ---- reading ----

bool KVXXMLOperation::ReadXML(std::string path) {
  // A file that cannot be loaded has no root and fails the header check.
  m_parser.open(path.c_str());
  // The folder is split on the wide form: a GBK trail byte can be the byte of '\'.
  const std::wstring widePath = platform::base::gbkToWide(path);
  if (!m_parser.isAvailableXML(platform::base::wideToGbk(platform::base::folderPrefixOf(widePath)))) return false;
  m_parser.SetUnit(m_eUnit);
  m_parser.readBool(m_parser.location(RS(1523)), m_bColor);
  ReadParameters();
  ReadFeatureTable();
  if (m_bColor) ReadFaces();
  ReadSpecialModel();
  ReadRecords();
  // The arc-tooth bevel gear's step contours are those of its sub-features.
  if (auto* arcGear = dynamic_cast<KVXBevelArcGearData*>(m_pSpecialModel)) arcGear->FillContourMap(m_records);
  return true;
}

void KVXXMLOperation::ReadParameters() {
  TiXmlNode* parameters = m_parser.location("Parameters");
  if (parameters == nullptr) return;
  const RS valueName(1402), defaultName(1403);
  for (TiXmlElement* p = parameters->FirstChildElement(); p != nullptr; p = p->NextSiblingElement()) {
    KVXParamStep step;
    step.m_strName = p->Value();
    m_parser.readDouble(p->FirstChildElement(defaultName), step.m_dValue, true);
    m_paramSteps.push_back(step);

    KVXParamValue value;
    value.m_strName = step.m_strName;
    value.m_dDefault = step.m_dValue;
    m_parser.readDouble(p->FirstChildElement(valueName), value.m_dValue, true);
    m_parser.m_paramValues.push_back(value);
  }
  // Every driven value moves to the current parameter values before any
  // record is read.
  UpdateXMLByUserInput();
}

void KVXXMLOperation::ReadFeatureTable() {
  TiXmlNode* table = m_parser.location(RS(1404));
  if (table == nullptr) return;
  const RS colorName(1435);
  for (TiXmlElement* g = table->FirstChildElement(); g != nullptr; g = g->NextSiblingElement()) {
    std::vector<std::string> group;
    for (TiXmlElement* e = g->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
      // The group's colour element is not a feature name: taking it as one
      // would make every read and write of a coloured model grow the group.
      if (m_parser.isEqual(e, colorName)) continue;
      char name[XMLParser::kTextBufferSize];
      name[0] = '\0';
      m_parser.readString(e, name);
      group.emplace_back(name);
    }
    m_featureTable.push_back(group);
    if (m_bColor) {
      KVXColor color;
      m_parser.readColor(g, color, 2);
      m_groupColors.push_back(color);
    }
  }
}

void KVXXMLOperation::ReadFaces() {
  TiXmlNode* faces = m_parser.location(RS(1520));
  if (faces == nullptr) return;
  const RS faceName(1524);
  for (TiXmlElement* f = faces->FirstChildElement(); f != nullptr; f = f->NextSiblingElement()) {
    KVXColor color;
    m_parser.readColor(f, color, 0);
    TiXmlNode* faceElement = nullptr;
    if (!m_parser.findChild(f, faceName, faceElement)) continue;
    KVXFace* face = new KVXFace;
    m_parser.readFace(faceElement, *face);
    m_faces.push_back(face);
    m_faceColors.push_back(color);
  }
}

void KVXXMLOperation::ReadRecords() {
  TiXmlNode* list = m_parser.location(RS(1405));
  if (list == nullptr) return;
  for (TiXmlElement* r = list->FirstChildElement(); r != nullptr; r = r->NextSiblingElement()) {
    KVXBaseData* record = newRecordByTypeText(typeTextOf(m_parser, r), &m_parser, m_bColor);
    if (record == nullptr) continue;  // a kind this document does not hold
    m_parser.SetCurNode(r);
    record->ReadXML();
    m_records.push_back(record);
  }
}

// ---- writing ----

bool KVXXMLOperation::WriteXML() {
  m_parser.SetUnit(m_eUnit);
  m_parser.SetAccuracy(m_nAccuracy);
  m_parser.WriteModelInfo();
  TiXmlNode* root = m_parser.root();
  m_parser.WriteBool(root, RS(1523), m_bColor);

  TiXmlNode* parameters = m_parser.insertNode(root, RS(1401));
  const RS valueName(1402), defaultName(1403);
  for (const KVXParamStep& step : m_paramSteps) {
    TiXmlNode* p = m_parser.insertNode(parameters, step.m_strName.c_str());
    m_parser.WriteDouble(p, valueName, step.m_dValue, true);
    m_parser.WriteDouble(p, defaultName, step.m_dValue, true);
  }

  WriteFeatureTable();
  if (m_bColor) WriteFaces();
  WriteSpecialModel();

  TiXmlNode* list = m_parser.insertNode(root, RS(1405));
  for (KVXBaseData* record : m_records) {
    if (record == nullptr) continue;
    m_parser.SetCurNode(list);
    record->WriteXML();
  }
  return true;
}

void KVXXMLOperation::WriteFeatureTable() {
  TiXmlNode* table = m_parser.insertNode(m_parser.root(), RS(1404));
  const RS groupName(1507), featureName(1457), colorName(1435);
  for (size_t i = 0; i < m_featureTable.size(); ++i) {
    TiXmlNode* group = m_parser.insertNode(table, groupName);
    for (const std::string& name : m_featureTable[i])
      m_parser.WriteString(group, featureName, name.c_str());
    // A group without a colour of its own is written without one and reads
    // back unset.
    if (m_bColor && i < m_groupColors.size())
      m_parser.WriteColor(group, colorName, m_groupColors[i], 2);
  }
}

void KVXXMLOperation::WriteFaces() {
  // Each face is one [1524] entry in the face layout, with its colour after
  // the face's own children, so that reading finds both in it.
  TiXmlNode* faces = m_parser.insertNode(m_parser.root(), RS(1520));
  const RS faceName(1524), colorName(1435);
  for (size_t i = 0; i < m_faces.size(); ++i) {
    if (m_faces[i] == nullptr) continue;
    m_parser.WriteFace(faces, faceName, *m_faces[i]);
    if (i < m_faceColors.size())
      m_parser.WriteColor(faces->LastChild(), colorName, m_faceColors[i], 0);
  }
}

bool KVXXMLOperation::SaveXML(std::string path) { return m_parser.save(path.c_str()); }

bool KVXXMLOperation::UpdateXMLByUserInput() {
  m_parser.UpdateDataByUserInput();
  return true;
}
