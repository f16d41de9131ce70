// The feature element frame shared by the ordinary records: writing the head
// ([1424] with name and type text), the parameter part ([1430]) and the colour,
// and reading name, type and colour by the common rules. Element names are
// given by their ids in the element-name table.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "modeler/featstore/KVXBaseData.h"
#include "modeler/featstore/XMLParser.h"

namespace featstore {

// A type text id and the data type it gives.
using TypeText = std::pair<unsigned, KVXDataType>;

// ---- navigation by id ----
// First element of that name in a depth-first search of node (node included).
TiXmlNode* findById(XMLParser& parser, TiXmlNode* node, unsigned id);
// The element at the path of ids below node (first direct child of each name).
TiXmlNode* pathById(XMLParser& parser, TiXmlNode* node, std::initializer_list<unsigned> ids);
// The first direct child element named by id.
TiXmlNode* childById(XMLParser& parser, TiXmlNode* node, unsigned id);
// Text of a value element, limited to 259 characters; "" when it has none.
std::string textOf(XMLParser& parser, TiXmlNode* node);

// ---- writing ----
// Appends [1424] to the parser's current node with [1425] the name and, when
// typeId is not 0, [1406] its text. Null when the parser has no current node.
TiXmlNode* writeFeatureHead(XMLParser& parser, const KVXBaseData& record, unsigned typeId);
// Appends [1430] holding an empty [1425] and the parameter block [1401], which
// it returns.
TiXmlNode* writeParameterPart(XMLParser& parser, TiXmlNode* feature);
// [1435] in mode 1 from the record's colour, when its colour flag is set.
void writeFeatureColor(XMLParser& parser, TiXmlNode* feature, const KVXBaseData& record);

// ---- reading ----
// The name from the first [1425] found; the type from the first [1406] found,
// compared in order with the given type texts (no match keeps the type).
void readNameAndType(XMLParser& parser, TiXmlNode* feature, KVXBaseData& record,
                     std::initializer_list<TypeText> types);
void readFeatureName(XMLParser& parser, TiXmlNode* feature, KVXBaseData& record);
// The colour in mode 1, when the record's colour flag is set.
void readFeatureColor(XMLParser& parser, TiXmlNode* feature, KVXBaseData& record);

// ---- feature-name lists ----
// A flat list of names, one [1457] each, under parent.
void writeNameList(XMLParser& parser, TiXmlNode* parent, const std::vector<std::string>& names);
// Groups, one [1507] each holding its names as [1457].
void writeNameGroups(XMLParser& parser, TiXmlNode* parent,
                     const std::vector<std::vector<std::string>>& groups);
// Names from first through each next sibling element, each read as a string
// (an element without text gives an empty name).
void readNamesFrom(XMLParser& parser, TiXmlNode* first, std::vector<std::string>& names);

// The feature-name list of the pattern and mirror records: the container [1426]
// under the feature element, holding the flat list (layout 1) or the groups
// (layout 0); any other layout leaves it empty.
void writeFeatureNameList(XMLParser& parser, TiXmlNode* feature, int layout,
                          const std::vector<std::string>& names,
                          const std::vector<std::vector<std::string>>& groups);
// Reads the first [1426] found: layout 1 when it has a direct child [1457].
void readFeatureNameList(XMLParser& parser, TiXmlNode* feature, int& layout,
                         std::vector<std::string>& names,
                         std::vector<std::vector<std::string>>& groups);

}  // namespace featstore
