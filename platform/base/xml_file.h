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
// A loader can also bound the number of nodes (elements, attributes and the
// other nodes: comments, declarations): the parser's tree takes a few
// hundred bytes a node, so a file of a few megabytes of empty elements would
// take gigabytes. The scan counts them in the same pass. Should memory run
// out while parsing all the same, the file is refused, never let through as
// a crash.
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

// The bounds of one file's load.
struct XmlFileBounds {
  uint64_t maxFileBytes = kXmlMaxFileBytes;
  uint64_t maxNodes = UINT64_MAX;  // elements, attributes and other nodes
};

enum class XmlStatus {
  Ok,
  Unreadable,         // the file is missing or cannot be read
  TooDeep,            // elements nest deeper than kXmlMaxDepth
  TooManyAttributes,  // one element has more than kXmlMaxAttributes
  NotParsed,          // the parser reported an error (document.ErrorDesc())
  TooManyNodes,       // more nodes than the loader's bound
  OutOfMemory,        // the memory ran out while the document was parsed
};

// A short English description of a status, for traces and messages.
const char* xmlStatusText(XmlStatus status);

// The first limit that `text` breaks (up to a NUL byte), or Ok.
XmlStatus checkXmlLimits(std::string_view text, uint64_t maxNodes = UINT64_MAX);

// Clears the document, then parses `text` in `encoding` after the checks.
// On any status but Ok the document holds no nodes.
XmlStatus parseXml(TiXmlDocument& document, std::string_view text,
                   TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);
// Reads the file at a Windows-form path and parses it as parseXml does. Only a
// regular file of at most `bounds.maxFileBytes` is read (readFile, files.h): a
// FIFO, a folder, a device or a larger file is Unreadable at once, traced; a
// file of more than `bounds.maxNodes` nodes is TooManyNodes before the parser
// runs.
XmlStatus loadXmlFile(TiXmlDocument& document, const std::wstring& path,
                      TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN, const XmlFileBounds& bounds = {});

}  // namespace platform::base
