/*
 * Thin wrappers over TinyXML for the settings and job files: appending and reading text children,
 * reading "Yes" flags, setting an element's text, and loading or saving a whole document at a
 * narrow path. Readers convert element text from GBK to wide, while writers take narrow text as
 * given. Each narrow path is turned into a wide one before it reaches the platform file helpers,
 * and a null or empty path is refused first.
 */
#include "cad/clientcfg/xml_text.h"

#include <tinyxml.h>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/xml_file.h"

namespace pb = platform::base;

namespace clientcfg {

bool AppendTextElement(const char* name, TiXmlNode* parent, const char* text) {
  if (!parent) return false;
  // InsertEndChild inserts a clone, so this element and its text child can be locals; a null text
  // still gets an empty text child.
  TiXmlElement element(name);
  element.InsertEndChild(TiXmlText(text ? text : ""));
  parent->InsertEndChild(element);
  return true;
}

bool ReadTextElement(TiXmlNode* parent, const char* name, std::wstring& out) {
  if (!parent) return false;
  TiXmlNode* child = parent->FirstChild(name);
  if (!child) return false;
  // Only the element's first child is read, so <name></name> has none and counts as missing,
  // leaving out unchanged.
  TiXmlNode* content = child->FirstChild();
  if (!content) return false;
  out = pb::gbkToWide(content->Value());
  return true;
}

bool ReadYesFlag(TiXmlNode* parent, const char* name, bool& out) {
  // Cleared before any check, so every false return leaves out false; an element that is present
  // but empty returns true with out false.
  out = false;
  if (!parent) return false;
  TiXmlNode* child = parent->FirstChild(name);
  if (!child) return false;
  std::wstring text;
  // Exact match: "yes" or "Yes " give false.
  if (ReadTextElement(parent, name, text)) out = (text == L"Yes");
  return true;
}

bool SetChildText(TiXmlElement* element, const char* text) {
  if (!element) return false;
  TiXmlNode* first = element->FirstChild();
  // When the first child is not a text node, a new text child is added at the end and the first
  // child stays in place.
  if (first && first->ToText()) {
    first->SetValue(text ? text : "");
  } else {
    element->InsertEndChild(TiXmlText(text ? text : ""));
  }
  return true;
}

TiXmlElement* FirstElementOf(TiXmlDocument& document) {
  return document.FirstChildElement();
}

TiXmlElement* FirstElementNamed(TiXmlNode* parent, const char* name) {
  return parent ? parent->FirstChildElement(name) : nullptr;
}

bool LoadXmlFile(TiXmlDocument& document, const char* ansiPath) {
  if (!ansiPath || !*ansiPath) return false;
  return LoadXmlFile(document, pb::gbkToWide(ansiPath));
}

bool LoadXmlFile(TiXmlDocument& document, const std::wstring& path) {
  return pb::loadXmlFile(document, path, TIXML_ENCODING_UNKNOWN) == pb::XmlStatus::Ok;
}

bool SaveXmlFile(const TiXmlDocument& document, const char* ansiPath) {
  if (!ansiPath || !*ansiPath) return false;
  TiXmlPrinter printer;
  // The printer renders the whole document into memory, so the file gets its content in one write
  // of printer.Str().
  document.Accept(&printer);
  return pb::writePrivateFileAtomically(pb::gbkToWide(ansiPath), printer.Str());
}

bool AnsiFileExists(const char* ansiPath) {
  return ansiPath && *ansiPath && pb::fileExists(pb::gbkToWide(ansiPath));
}

bool DeleteAnsiFile(const char* ansiPath) {
  return ansiPath && *ansiPath && pb::deleteFile(pb::gbkToWide(ansiPath));
}

// Element names and texts written through AppendTextElement must be GBK, so wide literals pass
// through here first.
std::string Gbk(const wchar_t* text) { return pb::wideToGbk(text); }

}  // namespace clientcfg
