// XMLParser: construction, files and navigation.
#include "modeler/featstore/XMLParser.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/xml_file.h"

KVXModelerXMLInfo XMLParser::m_stuModelerInfo;

XMLParser::XMLParser(double pi, double tolerance)
    : m_pDoc(std::make_shared<TiXmlDocument>()),
      m_pRoot(nullptr),
      m_pCurNode(nullptr),
      m_dPi(pi),
      m_dTolerance(tolerance),
      m_eUnit(KVXDataUnit_Millimeter) {
  std::strcpy(m_szFormat, "%.11f");
}

XMLParser::~XMLParser() = default;

XMLParser::XMLParser(const XMLParser& other) = default;

XMLParser& XMLParser::operator=(const XMLParser& other) {
  if (this != &other) {
    m_paramValues = other.m_paramValues;
    std::memcpy(m_szFormat, other.m_szFormat, sizeof m_szFormat);
    m_params = other.m_params;
    m_pDoc = other.m_pDoc;
    m_pRoot = other.m_pRoot;
    m_pCurNode = other.m_pCurNode;
    m_dPi = other.m_dPi;
    m_dTolerance = other.m_dTolerance;
    m_eUnit = other.m_eUnit;
  }
  return *this;
}

void XMLParser::SetAccuracy(int n) {
  // The format lives in a 10-character buffer: keep n to what it can hold as a
  // complete conversion.
  if (n < 0) n = 0;
  if (n > 99) n = 99;
  std::snprintf(m_szFormat, sizeof m_szFormat, "%%.%df", n);
}

bool XMLParser::clear() {
  m_pDoc->Clear();
  // Both pointed into the removed tree.
  m_pRoot = nullptr;
  m_pCurNode = nullptr;
  return true;
}

// ---- files ----

bool XMLParser::open(const char* path) {
  m_pRoot = nullptr;
  if (path == nullptr) {
    m_pDoc->Clear();
    return false;
  }
  // Nothing here reports where in the file an element was: the parser keeps
  // no rows and columns (tab size 0), which saves it a tenth of its time.
  m_pDoc->SetTabSize(0);
  // Automatic detection: a file declared "gb2312" is read in the legacy
  // encoding, which keeps its GBK bytes as they are. A file beyond what a
  // model holds is refused before it is parsed.
  const platform::base::XmlFileBounds bounds{kMaxModelFileBytes, kMaxModelNodes};
  const bool ok = platform::base::loadXmlFile(*m_pDoc, platform::base::toWide(path), TIXML_ENCODING_UNKNOWN,
                                              bounds) == platform::base::XmlStatus::Ok;
  if (!ok) m_pDoc->Clear();
  m_pRoot = m_pDoc->RootElement();
  return ok;
}

bool XMLParser::save(const char* path) {
  if (path == nullptr) return false;
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  m_pDoc->Accept(&printer);
  return platform::base::writeFileAtomically(platform::base::toWide(path), printer.Str());
}

bool XMLParser::open(const wchar_t* path) {
  if (path == nullptr) return open(static_cast<const char*>(nullptr));
  return open(platform::base::fromWide(path).c_str());
}

bool XMLParser::save(const wchar_t* path) {
  if (path == nullptr) return false;
  return save(platform::base::fromWide(path).c_str());
}

// ---- navigation ----

namespace {

// Splits at '/', skipping empty tokens; a lead byte of the ANSI code page
// keeps its trail byte in the token.
std::vector<std::string> splitPath(const char* path) {
  std::vector<std::string> tokens;
  std::string current;
  for (const char* p = path; *p != '\0'; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (platform::base::isGbkLeadByte(c) && p[1] != '\0') {
      current += *p;
      current += *++p;
      continue;
    }
    if (c == '/') {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
      continue;
    }
    current += *p;
  }
  if (!current.empty()) tokens.push_back(current);
  return tokens;
}

}  // namespace

TiXmlNode* XMLParser::location(const char* path) {
  if (path == nullptr || *path == '\0' || m_pRoot == nullptr) return nullptr;
  return location(m_pRoot, path);
}

TiXmlNode* XMLParser::location(const wchar_t* path) {
  if (path == nullptr) return nullptr;
  return location(platform::base::fromWide(path).c_str());
}

TiXmlNode* XMLParser::location(TiXmlNode* node, const char* path) {
  if (node == nullptr) return nullptr;
  if (path == nullptr || *path == '\0') return node;
  for (const std::string& token : splitPath(path)) {
    node = node->FirstChildElement(token.c_str());
    if (node == nullptr) return nullptr;
  }
  return node;
}

TiXmlNode* XMLParser::location(TiXmlNode* node, const wchar_t* path) {
  if (path == nullptr) return location(node, static_cast<const char*>(nullptr));
  return location(node, platform::base::fromWide(path).c_str());
}

bool XMLParser::findChild(TiXmlNode* node, const char* name, TiXmlNode*& found) {
  if (node == nullptr || name == nullptr) return false;
  if (node->ToElement() != nullptr && std::strcmp(node->Value(), name) == 0) {
    found = node;
    return true;
  }
  for (TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (findChild(child, name, found)) return true;
  return false;
}

TiXmlNode* XMLParser::firstChild(TiXmlNode* node) {
  return node == nullptr ? nullptr : node->FirstChild();
}

TiXmlNode* XMLParser::next(TiXmlNode* node) {
  return node == nullptr ? nullptr : node->NextSiblingElement();
}

TiXmlNode* XMLParser::next(TiXmlNode* node, const char* name) {
  if (node == nullptr || name == nullptr || *name == '\0') return nullptr;
  return node->NextSiblingElement(name);
}

TiXmlNode* XMLParser::next(TiXmlNode* node, const wchar_t* name) {
  if (name == nullptr) return nullptr;
  return next(node, platform::base::fromWide(name).c_str());
}

const char* XMLParser::getTextValue(TiXmlNode* element) {
  if (element == nullptr || element->FirstChild() == nullptr) return "";
  return element->FirstChild()->Value();
}

bool XMLParser::isEqual(TiXmlNode* node, const char* name) {
  return node != nullptr && name != nullptr && std::strcmp(node->Value(), name) == 0;
}

bool XMLParser::isEqual(TiXmlNode* node, const wchar_t* name) {
  if (name == nullptr) return false;
  return isEqual(node, platform::base::fromWide(name).c_str());
}

TiXmlNode* XMLParser::insertNode(TiXmlNode* parent, const char* name) {
  if (parent == nullptr || name == nullptr) return nullptr;
  return parent->LinkEndChild(new TiXmlElement(name));
}
