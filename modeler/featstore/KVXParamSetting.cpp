/*
 * Reads and rewrites the parameter section of a model XML file through an XMLParser that the class
 * owns. The constructor stores the path and opens the file. GetParamCount checks the document and
 * counts the children of "Parameters"; GetParams and SetParams both call it first and stop when it
 * gives less than one. SetParams saves back to the stored path. Each extern "C" function builds
 * its own temporary KVXParamSetting, so every call opens the file again.
 */
#include "modeler/featstore/KVXParamSetting.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "modeler/featstore/XMLParser.h"

namespace {

constexpr size_t kNameSize = sizeof(KVXParam::m_szName);

// The entry's name, which need not be terminated within its buffer.
std::string entryName(const KVXParam& param) {
  // strnlen stops at kNameSize, so a full 100-byte name without a terminator gives 100 characters.
  return std::string(param.m_szName, strnlen(param.m_szName, kNameSize));
}

void copyName(char* dst, const char* src) {
  std::memset(dst, 0, kNameSize);
  // At most 99 bytes are copied onto a zeroed buffer, so the result always ends in a zero. A null
  // source gives an empty name.
  if (src != nullptr) std::memcpy(dst, src, strnlen(src, kNameSize - 1));
}

TiXmlElement* firstParameter(XMLParser& parser) {
  TiXmlNode* parameters = parser.location("Parameters");
  return parameters == nullptr ? nullptr : parameters->FirstChildElement();
}

}  // namespace

KVXParamSetting::KVXParamSetting(const char* path)
    : m_pParser(new XMLParser(3.1415926535898, 0.001)) {
  m_szPath[0] = '\0';
  // A null path, or one of 260 characters or more, leaves m_szPath empty and the parser unopened.
  if (path == nullptr || std::strlen(path) >= sizeof m_szPath) return;
  std::memcpy(m_szPath, path, std::strlen(path) + 1);
  m_pParser->open(m_szPath);
}

KVXParamSetting::~KVXParamSetting() { delete m_pParser; }

int KVXParamSetting::GetParamCount() {
  if (m_pParser == nullptr || !m_pParser->isAvailableXML("UnKnow")) return -1;
  TiXmlNode* parameters = m_pParser->location("Parameters");
  if (parameters == nullptr) return 0;
  int count = 0;
  for (TiXmlElement* p = parameters->FirstChildElement(); p != nullptr; p = p->NextSiblingElement())
    ++count;
  return count;
}

bool KVXParamSetting::GetParams(KVXParam* params) {
  if (params == nullptr || GetParamCount() < 1) return false;
  int i = 0;
  // params must hold GetParamCount() entries, because the loop writes one per parameter element
  // with no other bound.
  for (TiXmlElement* p = firstParameter(*m_pParser); p != nullptr; p = p->NextSiblingElement(), ++i) {
    copyName(params[i].m_szName, p->Value());
    TiXmlElement* byDefault = p->FirstChildElement("ParameterDefault");
    if (byDefault == nullptr) return false;
    m_pParser->readDouble(byDefault, params[i].m_dValue, false);
  }
  return true;
}

bool KVXParamSetting::SetParams(const KVXParam* params, int count) {
  if (GetParamCount() < 1) return false;
  if (count < 0 || (count > 0 && params == nullptr)) return false;
  // Every parameter must have its value element before anything changes.
  std::vector<TiXmlElement*> values;
  for (TiXmlElement* p = firstParameter(*m_pParser); p != nullptr; p = p->NextSiblingElement()) {
    TiXmlElement* value = p->FirstChildElement("ParameterValue");
    if (value == nullptr) return false;
    values.push_back(value);
  }
  // A parameter with no matching entry keeps its value. When names repeat in params, the first
  // entry wins.
  for (TiXmlElement* value : values) {
    const char* name = value->Parent()->Value();
    for (int i = 0; i < count; ++i) {
      if (entryName(params[i]) != name) continue;
      char text[512];
      std::snprintf(text, sizeof text, "%.11f", params[i].m_dValue);
      // Clear removes the old text, so the value element ends up holding only the new text node.
      value->Clear();
      value->LinkEndChild(new TiXmlText(text));
      break;
    }
  }
  // The file is saved even when no entry matched any parameter.
  return m_pParser->save(m_szPath);
}

// ---- plain functions ----

int GetXMLParamCount(const char* path) {
  KVXParamSetting setting(path);
  return setting.GetParamCount();
}

bool SetParams(const char* path, char** names, const double* values, int count) {
  // The arguments are checked before the file is opened. With count 0 the file is still saved,
  // with its values unchanged.
  if (count < 0 || (count > 0 && (names == nullptr || values == nullptr))) return false;
  std::vector<KVXParam> params(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    copyName(params[i].m_szName, names[i]);
    params[i].m_dValue = values[i];
  }
  KVXParamSetting setting(path);
  return setting.SetParams(params.data(), count);
}

bool GetParams(const char* path, char** names, double** values) {
  KVXParamSetting setting(path);
  int n = setting.GetParamCount();
  if (n < 1 || names == nullptr || values == nullptr) return false;
  std::vector<KVXParam> params(static_cast<size_t>(n));
  // Entries are blanked first, so if GetParams stops early the remaining entries copy out as empty
  // names and 0.
  for (KVXParam& p : params) {
    copyName(p.m_szName, "");
    p.m_dValue = 0.0;
  }
  bool ok = setting.GetParams(params.data());
  // Copies out even when GetParams failed. Null slots in names or values are skipped.
  for (int i = 0; i < n; ++i) {
    if (names[i] != nullptr) std::memcpy(names[i], params[i].m_szName, kNameSize);
    if (values[i] != nullptr) *values[i] = params[i].m_dValue;
  }
  return ok;
}
