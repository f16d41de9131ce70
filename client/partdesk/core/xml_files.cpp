/*
 * Loads TinyXML documents through the shared loader in the legacy encoding, and saves them by
 * printing them to text that is written atomically.
 */
#include "client/partdesk/core/xml_files.h"

#include <tinyxml.h>

#include "platform/base/files.h"
#include "platform/base/xml_file.h"

bool LoadXmlFile(TiXmlDocument& doc, const std::wstring& path) {
  return platform::base::loadXmlFile(doc, path, TIXML_ENCODING_LEGACY) == platform::base::XmlStatus::Ok;
}

bool SaveXmlFile(const TiXmlDocument& doc, const std::wstring& path) {
  TiXmlPrinter printer;
  // A document the printer refuses writes nothing, so any older file stays.
  if (!doc.Accept(&printer)) return false;
  return platform::base::writeFileAtomically(path, printer.Str());
}
