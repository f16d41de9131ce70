/*
 * Provides id-based helpers that the feature records use to build and read their XML through
 * XMLParser. Every element name comes from KVXResourceString(id), so a writer and a reader agree
 * whenever they pass the same id. Writers append under the parser's current node or under a given
 * parent. On the reading side, findById searches a subtree, childById and pathById look only at
 * direct children, and all three return null when nothing matches.
 */
#include "modeler/featstore/KVXRecordXML.h"

#include <tinyxml.h>

#include "modeler/featstore/KVXResource.h"

namespace featstore {

TiXmlNode* findById(XMLParser& parser, TiXmlNode* node, unsigned id) {
  TiXmlNode* found = nullptr;
  // Null whenever findChild reports no match, so callers can test or chain the result.
  if (!parser.findChild(node, KVXResourceString(id), found)) return nullptr;
  return found;
}

// The first missing step returns null, and an empty id list returns node itself.
TiXmlNode* pathById(XMLParser& parser, TiXmlNode* node, std::initializer_list<unsigned> ids) {
  for (unsigned id : ids) {
    node = childById(parser, node, id);
    if (node == nullptr) return nullptr;
  }
  return node;
}

// The parser is not used; TinyXML's own lookup searches the direct children only.
TiXmlNode* childById(XMLParser& /*parser*/, TiXmlNode* node, unsigned id) {
  if (node == nullptr) return nullptr;
  return node->FirstChildElement(KVXResourceString(id));
}

std::string textOf(XMLParser& parser, TiXmlNode* node) {
  std::string text;
  parser.readString(node, text);
  return text;
}

TiXmlNode* writeFeatureHead(XMLParser& parser, const KVXBaseData& record, unsigned typeId) {
  // Returns null only when insertNode gives null.
  TiXmlNode* feature = parser.insertNode(parser.GetCurNode(), KVXResourceString(1424));
  if (feature == nullptr) return nullptr;
  parser.WriteString(feature, KVXResourceString(1425), record.m_strName.c_str());
  if (typeId != 0) parser.WriteString(feature, KVXResourceString(1406), KVXResourceString(typeId));
  return feature;
}

TiXmlNode* writeParameterPart(XMLParser& parser, TiXmlNode* feature) {
  TiXmlNode* part = parser.insertNode(feature, KVXResourceString(1430));
  // The empty [1425] is placed before the block, and callers write their parameters into the
  // returned [1401].
  parser.insertNode(part, KVXResourceString(1425));
  return parser.insertNode(part, KVXResourceString(1401));
}

void writeFeatureColor(XMLParser& parser, TiXmlNode* feature, const KVXBaseData& record) {
  if (record.m_bColor) parser.WriteColor(feature, KVXResourceString(1435), record.m_color, 1);
}

void readFeatureName(XMLParser& parser, TiXmlNode* feature, KVXBaseData& record) {
  parser.readString(findById(parser, feature, 1425), record.m_strName);
}

void readNameAndType(XMLParser& parser, TiXmlNode* feature, KVXBaseData& record,
                     std::initializer_list<TypeText> types) {
  // The name is read even when the type text is absent or matches none of the given texts.
  readFeatureName(parser, feature, record);
  TiXmlNode* typeElement = findById(parser, feature, 1406);
  if (typeElement == nullptr) return;
  std::string text;
  if (!parser.readString(typeElement, text)) return;
  for (const TypeText& t : types) {
    // The first listed type whose text matches wins, so a later duplicate text is never reached.
    if (text == KVXResourceString(t.first).c_str()) {
      record.m_nDataType = t.second;
      return;
    }
  }
}

void readFeatureColor(XMLParser& parser, TiXmlNode* feature, KVXBaseData& record) {
  if (record.m_bColor) parser.readColor(feature, record.m_color, 1);
}

void writeNameList(XMLParser& parser, TiXmlNode* parent, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    parser.WriteString(parent, KVXResourceString(1457), name.c_str());
}

void writeNameGroups(XMLParser& parser, TiXmlNode* parent,
                     const std::vector<std::vector<std::string>>& groups) {
  for (const std::vector<std::string>& group : groups)
    writeNameList(parser, parser.insertNode(parent, KVXResourceString(1507)), group);
}

void readNamesFrom(XMLParser& parser, TiXmlNode* first, std::vector<std::string>& names) {
  for (TiXmlNode* n = first; n != nullptr; n = parser.next(n)) {
    // The buffer is emptied before each read, so an element without text yields an empty name
    // rather than the previous one.
    char buffer[XMLParser::kTextBufferSize];
    buffer[0] = '\0';
    parser.readString(n, buffer);
    names.emplace_back(buffer);
  }
}

void writeFeatureNameList(XMLParser& parser, TiXmlNode* feature, int layout,
                          const std::vector<std::string>& names,
                          const std::vector<std::vector<std::string>>& groups) {
  TiXmlNode* container = parser.insertNode(feature, KVXResourceString(1426));
  // Any layout other than 0 or 1 still inserts the container but leaves it empty.
  if (layout == 1) writeNameList(parser, container, names);
  else if (layout == 0) writeNameGroups(parser, container, groups);
}

void readFeatureNameList(XMLParser& parser, TiXmlNode* feature, int& layout,
                         std::vector<std::string>& names,
                         std::vector<std::vector<std::string>>& groups) {
  TiXmlNode* container = findById(parser, feature, 1426);
  if (container == nullptr) return;
  // The layout is decided by a direct [1457] child: a flat list holds its names directly, while
  // groups hold them one level down under [1507]. Names are appended to the vectors passed in.
  if (childById(parser, container, 1457) != nullptr) {
    layout = 1;
    readNamesFrom(parser, container->FirstChildElement(), names);
    return;
  }
  layout = 0;
  // Each child element counts as one group, whatever its name. A group without [1457] gives an
  // empty list.
  for (TiXmlNode* group = container->FirstChildElement(); group; group = parser.next(group)) {
    std::vector<std::string> list;
    readNamesFrom(parser, childById(parser, group, 1457), list);
    groups.push_back(list);
  }
}

}  // namespace featstore
