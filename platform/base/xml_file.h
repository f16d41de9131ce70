// The one loader of XML files and texts that come from outside the process
// (settings and job files, model files, server replies).
//
// Before the recursive parser sees the bytes, a linear scan checks how deep
// elements nest and how many attributes one element has: the parser recurses
// once per level (a file nested tens of thousands deep overflows the stack)
// and checks each new attribute against all earlier ones (an element with
// hundreds of thousands of attributes takes minutes). Both limits are far
// beyond any file the system writes or reads; a document over them is refused
// and a trace line says why.
//
// Line ends become '\n' before parsing (CR LF and a lone CR alike), as a file
// loaded by the parser itself; the text ends at a NUL byte.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <tinyxml.h>

namespace platform::base {

inline constexpr int kXmlMaxDepth = 256;
inline constexpr int kXmlMaxAttributes = 1024;
// The largest file that loadXmlFile reads: far beyond any settings, job, model
// file or part list, and a fraction of the memory that its tree then takes.
inline constexpr uint64_t kXmlMaxFileBytes = uint64_t(256) << 20;

enum class XmlStatus {
  Ok,
  Unreadable,         // the file is missing or cannot be read
  TooDeep,            // elements nest deeper than kXmlMaxDepth
  TooManyAttributes,  // one element has more than kXmlMaxAttributes
  NotParsed,          // the parser reported an error (document.ErrorDesc())
};

// A short English description of a status, for traces and messages.
const char* xmlStatusText(XmlStatus status);

// The first limit that `text` breaks (up to a NUL byte), or Ok.
XmlStatus checkXmlLimits(std::string_view text);

// Clears the document, then parses `text` in `encoding` after the checks.
// On any status but Ok the document holds no nodes.
XmlStatus parseXml(TiXmlDocument& document, std::string_view text,
                   TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);
// Reads the file at a Windows-form path and parses it as parseXml does. Only a
// regular file of at most kXmlMaxFileBytes is read (readFile, files.h): a
// FIFO, a folder, a device or a larger file is Unreadable at once, traced.
XmlStatus loadXmlFile(TiXmlDocument& document, const std::wstring& path,
                      TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);

}  // namespace platform::base
