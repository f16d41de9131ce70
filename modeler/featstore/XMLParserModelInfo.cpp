// XMLParser: the header of a model file ("ModelInfo" with the format version
// and the source CAD program) and its check on reading.
#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/XMLParser.h"

namespace {

// Text of the root's direct child named name, or null when there is no such child.
const char* headerText(TiXmlNode* root, const char* name) {
  TiXmlElement* element = root->FirstChildElement(name);
  if (element == nullptr) return nullptr;
  const TiXmlNode* text = element->FirstChild();
  return text == nullptr ? "" : text->Value();
}

// Local time of writing: year modulo 100, month, day, hour, minute, second.
std::string writingTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d-%02d-%02d", (local.tm_year + 1900) % 100,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace

bool XMLParser::WriteModelInfo() {
  m_pDoc->LinkEndChild(new TiXmlDeclaration("1.0", "gb2312", "yes"));
  m_pRoot = m_pDoc->LinkEndChild(new TiXmlElement("ModelInfo"));
  WriteString(m_pRoot, KVXResourceString(1555), "2.0.2");
  WriteString(m_pRoot, "Source", "SolidWorks");
  WriteString(m_pRoot, "Version", "2008");
  WriteString(m_pRoot, "Type", "SLDPRT");
  WriteString(m_pRoot, "Time", writingTime().c_str());
  return true;
}

bool XMLParser::isAvailableXML(std::string info) {
  if (m_pRoot == nullptr || m_pRoot->ToElement() == nullptr ||
      std::strcmp(m_pRoot->Value(), "ModelInfo") != 0)
    return false;
  KVXModelerXMLInfo& header = m_stuModelerInfo;
  header.m_strPath = info;
  const char* version = headerText(m_pRoot, KVXResourceString(1555));
  header.m_strFormatVersion = version != nullptr ? version : "1.0";

  // The three texts that identify a part model of the supported CAD program;
  // each is stored before it is checked.
  struct Required {
    const char* name;
    const char* expected;
    std::string* field;
  };
  const Required required[] = {
      {"Source", "SolidWorks", &header.m_strSource},
      {"Version", "2008", &header.m_strVersion},
      {"Type", "SLDPRT", &header.m_strType},
  };
  for (const Required& r : required) {
    const char* text = headerText(m_pRoot, r.name);
    if (text == nullptr) return false;
    *r.field = text;
    if (std::strcmp(text, r.expected) != 0) return false;
  }
  if (const char* time = headerText(m_pRoot, "Time")) header.m_strTime = time;
  return true;
}
