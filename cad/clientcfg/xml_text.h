// The XML helpers that every settings and job file is written and read with
// (TinyXML, default white-space handling), and loading and saving a document
// at a narrow (GBK, Windows-form) path.
#pragma once
#include <string>
#include "cad/clientcfg/clientcfg_export.h"

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

namespace clientcfg {

// Appends <name>text</name> as the parent's last child; false for a null parent.
// An empty text is written as an empty pair of tags.
CLIENTCFG_API bool AppendTextElement(const char* name, TiXmlNode* parent, const char* text);
// The text of the parent's first child named `name`, converted from GBK.
// False for a null parent, no such child, or an empty child (out unchanged).
CLIENTCFG_API bool ReadTextElement(TiXmlNode* parent, const char* name, std::wstring& out);
// False (and out false) for a null parent or no such child; otherwise true,
// with out true exactly for the text "Yes".
CLIENTCFG_API bool ReadYesFlag(TiXmlNode* parent, const char* name, bool& out);
// Sets an element's text: an existing first text child gets the value,
// otherwise a text child is added. False for a null element.
CLIENTCFG_API bool SetChildText(TiXmlElement* element, const char* text);

// The first element of the document, whatever its name; null when none.
CLIENTCFG_API TiXmlElement* FirstElementOf(TiXmlDocument& document);
// The first element child of `parent` named `name` (null parent: null).
CLIENTCFG_API TiXmlElement* FirstElementNamed(TiXmlNode* parent, const char* name);

// Loads the document from a narrow path through the one XML loader
// (platform/base/xml_file.h). False when the file is missing, is refused by
// the loader's limits or does not parse.
CLIENTCFG_API bool LoadXmlFile(TiXmlDocument& document, const char* ansiPath);
CLIENTCFG_API bool LoadXmlFile(TiXmlDocument& document, const std::wstring& path);
// Saves the document at a narrow path, through a temporary file beside it
// that replaces the file only when it was written in full. What is saved here
// is the plain working copy of an encrypted file (working_copy.h): the file is
// this user's alone (0600).
CLIENTCFG_API bool SaveXmlFile(const TiXmlDocument& document, const char* ansiPath);
// Whether a file (not a folder) exists at a narrow path.
CLIENTCFG_API bool AnsiFileExists(const char* ansiPath);
CLIENTCFG_API bool DeleteAnsiFile(const char* ansiPath);

// Narrow (GBK) form of a wide literal, for element names and texts.
CLIENTCFG_API std::string Gbk(const wchar_t* text);

}  // namespace clientcfg
