#include "client/partdesk/core/xml_files.h"

#include <tinyxml.h>

#include "platform/base/files.h"

bool LoadXmlFile(TiXmlDocument& doc, const std::wstring& path) {
  std::string bytes;
  if (!platform::base::readFile(path, bytes)) return false;
  doc.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  return !doc.Error();
}

bool SaveXmlFile(const TiXmlDocument& doc, const std::wstring& path) {
  TiXmlPrinter printer;
  if (!doc.Accept(&printer)) return false;
  return platform::base::writeFileAtomically(path, printer.Str());
}
