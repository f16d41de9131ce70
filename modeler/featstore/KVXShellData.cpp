/*
 * Holds a shell feature record, which removes faces from a body and gives it a thickness. The
 * faces are stored either as face geometry or as one text. WriteXML writes the feature head, the
 * faces or the text in container 1426, then the thickness and option 1444 in the parameter part,
 * and then the colour. ReadXML reads the same elements back from the parser's current node.
 */
#include "modeler/featstore/KVXShellData.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXRecordXML.h"
#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

using namespace featstore;

KVXShellData::KVXShellData() { m_nDataType = KVX_SHELL; }

KVXShellData::KVXShellData(XMLParser* parser, bool color) {
  m_nDataType = KVX_SHELL;
  m_pParser = parser;
  m_bColor = color;
}

KVXShellData::KVXShellData(const KVXShellData& other) : KVXBaseData(other) { CopyData(other); }

KVXShellData& KVXShellData::operator=(const KVXShellData& other) {
  if (this != &other) {
    KVXBaseData::operator=(other);
    CopyData(other);
  }
  return *this;
}

KVXShellData::~KVXShellData() = default;

void KVXShellData::CopyData(const KVXShellData& other) {
  m_vecFaces = other.m_vecFaces;
  m_strFaceText = other.m_strFaceText;
  m_dThickness = other.m_dThickness;
  m_bOption1444 = other.m_bOption1444;
}

bool KVXShellData::WriteXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  // Only a shell has type text 1421. Any other data type passes 0.
  TiXmlNode* feature = writeFeatureHead(p, *this, m_nDataType == KVX_SHELL ? 1421 : 0);
  if (feature == nullptr) return false;
  TiXmlNode* container = p.insertNode(feature, KVXResourceString(1426));
  // The text is written only when there are no faces. When there are faces, the text is not saved
  // at all.
  if (m_vecFaces.empty()) {
    p.WriteString(container, KVXResourceString(1470), m_strFaceText.c_str());
  } else {
    for (const KVXFace& face : m_vecFaces) p.WriteFace(container, KVXResourceString(1471), face);
  }
  TiXmlNode* block = writeParameterPart(p, feature);
  p.WriteDouble(block, KVXResourceString(1472), m_dThickness, true);
  p.WriteBool(block, KVXResourceString(1444), m_bOption1444);
  writeFeatureColor(p, feature, *this);
  return true;
}

bool KVXShellData::ReadXML() {
  if (m_pParser == nullptr) return false;
  XMLParser& p = *m_pParser;
  TiXmlNode* feature = p.GetCurNode();
  if (feature == nullptr) return false;
  readNameAndType(p, feature, *this, {{1421, KVX_SHELL}});

  // A text element takes precedence, and when it is present no faces are read.
  if (TiXmlNode* text = pathById(p, feature, {1426, 1470})) {
    m_strFaceText = textOf(p, text);  // an element without text gives ""
  } else {
    // Reading starts at the first face element and takes every following element as a face until
    // next returns null. The faces are appended to whatever the record already holds.
    for (TiXmlNode* f = pathById(p, feature, {1426, 1471}); f != nullptr; f = p.next(f)) {
      KVXFace face;
      p.readFace(f, face);
      m_vecFaces.push_back(face);
    }
  }

  // The thickness and option are read from child 1401 of element 1430.
  TiXmlNode* block = childById(p, findById(p, feature, 1430), 1401);
  p.readDouble(childById(p, block, 1472), m_dThickness, true);
  p.readBool(childById(p, block, 1444), m_bOption1444);
  readFeatureColor(p, feature, *this);
  return true;
}
