// TinyXML documents read from and written to files in Windows form. The
// bytes are read in the legacy encoding (GBK texts pass unchanged) through the
// one XML loader (platform/base/xml_file.h); a written file replaces the old
// one at once.
#pragma once
#include <string>

class TiXmlDocument;

bool LoadXmlFile(TiXmlDocument& doc, const std::wstring& path);
bool SaveXmlFile(const TiXmlDocument& doc, const std::wstring& path);
