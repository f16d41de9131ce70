// XMLParser: values driven by parameters, and the completion of a file's
// version and colours.
//
// A driven value element carries, for each parameter p that drives it, an
// attribute p (its presence marks the dependency) and an attribute [1423]p
// holding the coefficient. On reading, the value moves by
// coefficient x (current - default) x 0.001 millimetres.
#include <tinyxml.h>

#include <cstdlib>
#include <string>

#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

namespace {

using RS = KVXResourceString;

TiXmlElement* firstChildElement(TiXmlNode* node) {
  return node == nullptr ? nullptr : node->FirstChildElement();
}

TiXmlElement* lastChildElement(TiXmlNode* node) {
  TiXmlElement* last = nullptr;
  for (TiXmlElement* e = firstChildElement(node); e != nullptr; e = e->NextSiblingElement()) last = e;
  return last;
}

// Replaces the text of element (its first child) or gives it one.
void setElementText(TiXmlNode* element, const char* text) {
  TiXmlNode* first = element->FirstChild();
  if (first != nullptr && first->ToText() != nullptr) first->SetValue(text);
  else if (first == nullptr) element->LinkEndChild(new TiXmlText(text));
  else element->InsertBeforeChild(first, TiXmlText(text));
}

}  // namespace

bool XMLParser::GetParams() {
  TiXmlNode* parameters = location(RS(1401));
  if (parameters == nullptr) return false;
  // The list is rebuilt on every call, so that updating a loaded document a
  // second time applies each change once more, not once per earlier call.
  m_params.clear();
  for (TiXmlElement* p = firstChildElement(parameters); p != nullptr; p = p->NextSiblingElement()) {
    double current = 0.0;
    double byDefault = 0.0;
    readDouble(firstChildElement(p), current, false);
    readDouble(lastChildElement(p), byDefault, false);
    m_params.push_back({p->Value(), current - byDefault});
  }
  return true;
}

bool XMLParser::UpdateDataByUserInput() {
  GetParams();
  if (m_params.empty()) return false;
  // Only the feature list follows the parameters.
  std::vector<TiXmlNode*> nodes;
  GetParamRelevantNodes(location(RS(1405)), nodes);
  if (nodes.empty()) return false;
  for (TiXmlNode* node : nodes) UpdateData(node);
  return true;
}

bool XMLParser::GetParamRelevantNodes(TiXmlNode* node, std::vector<TiXmlNode*>& nodes) {
  if (node == nullptr) return false;
  if (IsParamRelevantNode(node)) nodes.push_back(node);
  for (TiXmlElement* child = firstChildElement(node); child != nullptr;
       child = child->NextSiblingElement())
    GetParamRelevantNodes(child, nodes);
  return true;
}

bool XMLParser::IsParamRelevantNode(TiXmlNode* node) {
  TiXmlElement* element = node == nullptr ? nullptr : node->ToElement();
  return element != nullptr && element->FirstAttribute() != nullptr;
}

bool XMLParser::UpdateData(TiXmlNode* node) {
  TiXmlElement* element = node == nullptr ? nullptr : node->ToElement();
  if (element == nullptr) return false;
  const std::string coefficientPrefix = RS(1423).c_str();
  // A parameter without a coefficient of its own uses the last one found.
  double coefficient = 1.0;
  for (const KVXParamer& param : m_params) {
    if (element->Attribute(param.m_strName.c_str()) == nullptr) continue;
    if (const char* c = element->Attribute((coefficientPrefix + param.m_strName).c_str()))
      coefficient = std::atof(c);
    ChangeNodeByParam(node, coefficient * param.m_dDifference);
  }
  return true;
}

bool XMLParser::ChangeNodeByParam(TiXmlNode* node, double change) {
  if (node == nullptr) return false;
  TiXmlNode* text = node->FirstChild();
  if (text == nullptr || text->ToText() == nullptr) return false;  // nothing to change
  double value = 0.0;
  readDouble(node, value, true);  // millimetres, whatever the file's unit
  value += change * 0.001;
  // Back to the file's unit: a file in metres keeps metres.
  if (m_eUnit == KVXDataUnit_Meter) value /= 1000.0;
  text->SetValue(formatDouble(value).c_str());
  return true;
}

bool XMLParser::AdditionalAdjust(int& red, int& green, int& blue, const char* version) {
  if (m_pRoot == nullptr) return false;
  if (m_pRoot->FirstChildElement(RS(1555)) == nullptr && version != nullptr)
    WriteString(m_pRoot, RS(1555), version);
  if (TiXmlNode* useColor = m_pRoot->FirstChildElement(RS(1523))) setElementText(useColor, "1");

  // The colour carries over from one element to the next: an element whose
  // colour element cannot be read keeps the previous colour when that is valid.
  const KVXColor fallback(red, green, blue);
  KVXColor color = fallback;
  const RS colorName(1435);
  auto complete = [&](TiXmlNode* section, int mode) {
    for (TiXmlElement* e = firstChildElement(section); e != nullptr; e = e->NextSiblingElement()) {
      if (TiXmlElement* colorElement = e->FirstChildElement(colorName)) {
        readColor(e, color, mode);
        if (!color.IsValid()) {
          color = fallback;
          ModifyColor(colorElement, color);
        }
      } else {
        color = fallback;
        WriteColor(e, colorName, color, mode);
      }
    }
  };
  complete(location(RS(1404)), 2);
  complete(location(RS(1520)), 0);
  complete(location(RS(1405)), 1);
  return true;
}
