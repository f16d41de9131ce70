#include "platform/base/xml_file.h"

#include <cctype>
#include <new>

#include "platform/base/file_guard.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace platform::base {

namespace {

// Position of `token` at or after `from`, or the end of the text.
size_t skipPast(std::string_view text, size_t from, std::string_view token) {
  const size_t at = text.find(token, from);
  return at == std::string_view::npos ? text.size() : at + token.size();
}

bool startsAt(std::string_view text, size_t at, std::string_view token) {
  return text.compare(at, token.size(), token) == 0;
}

// A byte the parser takes as the start of an element name after '<': a
// letter, '_', or any byte from 127 up (a multi-byte character).
bool startsName(unsigned char c) { return c >= 127 || std::isalpha(c) || c == '_'; }

}  // namespace

const char* xmlStatusText(XmlStatus status) {
  switch (status) {
    case XmlStatus::Ok: return "loaded";
    case XmlStatus::Unreadable: return "the file cannot be read";
    case XmlStatus::TooDeep: return "elements nested too deep";
    case XmlStatus::TooManyAttributes: return "too many attributes on one element";
    case XmlStatus::NotParsed: return "not well-formed XML";
    case XmlStatus::TooManyNodes: return "too many elements and attributes";
    case XmlStatus::OutOfMemory: return "too large for the memory left";
  }
  return "";
}

// The scan follows how the parser splits a document into nodes, and where the
// two could differ it counts more, never less: a comment runs to "-->", a
// CDATA section to "]]>", an end tag closes one level (never below the top),
// a start tag (a name start after '<') runs to its '>' with quoted values
// skipped, each '=' outside quotes being one attribute, and any other node
// ("<!", "<?", '<' and anything else) runs to the next '>'. Every start tag,
// attribute, comment, CDATA section and other node counts as one node (the
// texts between tags are at most one more a tag).
XmlStatus checkXmlLimits(std::string_view text, uint64_t maxNodes) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  int depth = 0;
  uint64_t nodes = 0;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const size_t open = text.find('<', i);
    if (open == std::string_view::npos) break;
    i = open + 1;
    const bool endTag = i < n && text[i] == '/';
    if (!endTag && ++nodes > maxNodes) return XmlStatus::TooManyNodes;
    // Comments and CDATA are looked for only after "<!": most tags are
    // elements, and comparing each of them with both openers would cost the
    // scan as much again.
    const bool bang = i < n && text[i] == '!';
    if (bang && startsAt(text, open, "<!--")) {
      i = skipPast(text, open + 4, "-->");
    } else if (bang && startsAt(text, open, "<![CDATA[")) {
      i = skipPast(text, open + 9, "]]>");
    } else if (endTag) {
      if (depth > 0) --depth;
      i = skipPast(text, i, ">");
    } else if (i >= n || !startsName(static_cast<unsigned char>(text[i]))) {
      i = skipPast(text, i, ">");  // "<!", "<?" and anything else that is no element
    } else {
      int attributes = 0;
      char last = '\0';
      while (i < n && text[i] != '>') {
        const char c = text[i];
        if (c == '"' || c == '\'') {
          const size_t close = text.find(c, i + 1);
          i = close == std::string_view::npos ? n : close + 1;
          last = c;
          continue;
        }
        if (c == '=') {
          if (++attributes > kXmlMaxAttributes) return XmlStatus::TooManyAttributes;
          if (++nodes > maxNodes) return XmlStatus::TooManyNodes;
        }
        last = c;
        ++i;
      }
      if (i < n) ++i;  // the '>'
      if (last != '/' && ++depth > kXmlMaxDepth) return XmlStatus::TooDeep;
    }
  }
  return XmlStatus::Ok;
}

namespace {

// Line ends as the parser's own file loader makes them ('\n' for CR LF and
// for a lone CR), in place; the text ends at a NUL byte. A text without CR,
// the usual case, is left as it is.
void normalizeLineEnds(std::string& text) {
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  size_t out = text.find('\r');
  if (out == std::string::npos) return;
  for (size_t i = out; i < text.size(); ++i) {
    if (text[i] == '\r') {
      text[out++] = '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      text[out++] = text[i];
    }
  }
  text.resize(out);
}

// Parses text, which the loader owns: it is normalised where it lies, so a
// large file is not copied again before parsing.
// Memory that runs out in the parser ends the parse as a refusal. The parser
// links a node into the tree only once its content is parsed, so what it had
// built of the node being parsed is not freed with the document.
XmlStatus parseOwned(TiXmlDocument& document, std::string& text, TiXmlEncoding encoding, uint64_t maxNodes) {
  document.Clear();
  document.ClearError();
  normalizeLineEnds(text);
  const XmlStatus limits = checkXmlLimits(text, maxNodes);
  if (limits != XmlStatus::Ok) return limits;
  try {
    document.Parse(text.c_str(), nullptr, encoding);
  } catch (const std::bad_alloc&) {
    document.Clear();
    document.ClearError();
    return XmlStatus::OutOfMemory;
  }
  if (document.Error()) {
    document.Clear();
    return XmlStatus::NotParsed;
  }
  return XmlStatus::Ok;
}

bool refused(XmlStatus status) {
  return status == XmlStatus::TooDeep || status == XmlStatus::TooManyAttributes ||
         status == XmlStatus::TooManyNodes || status == XmlStatus::OutOfMemory;
}

}  // namespace

XmlStatus parseXml(TiXmlDocument& document, std::string_view text, TiXmlEncoding encoding) {
  // The parser needs a text that ends in a NUL byte: a copy of its own.
  XmlStatus status = XmlStatus::OutOfMemory;
  try {
    std::string owned(text.substr(0, text.find('\0')));
    status = parseOwned(document, owned, encoding, UINT64_MAX);
  } catch (const std::bad_alloc&) {
    document.Clear();
    document.ClearError();
  }
  if (refused(status)) tracef("XML text refused (%s)", xmlStatusText(status));
  return status;
}

XmlStatus loadXmlFile(TiXmlDocument& document, const std::wstring& path, TiXmlEncoding encoding,
                      const XmlFileBounds& bounds) {
  std::string bytes;
  if (path.empty() || !readFile(path, bytes, bounds.maxFileBytes)) {
    document.Clear();
    document.ClearError();
    return XmlStatus::Unreadable;
  }
  const XmlStatus status = parseOwned(document, bytes, encoding, bounds.maxNodes);
  // The text goes before the trace, which has to allocate when memory ran out.
  std::string().swap(bytes);
  if (refused(status))
    trace(L"XML file refused (" + toWide(xmlStatusText(status)) + L"): " + path);
  return status;
}

}  // namespace platform::base
