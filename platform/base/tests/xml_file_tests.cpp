#include "platform/base/xml_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "tests/support/child_process.h"
#include "tests/support/hostile_files.h"
#include "tests/support/testsupport.h"

namespace pb = platform::base;
using pb::XmlStatus;

namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string nested(int depth) { return repeat("<a>", depth) + repeat("</a>", depth); }

std::string attributes(int count) {
  std::string out = "<e";
  for (int i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=\"v\"";
  return out + "/>";
}

// What the scan counts must follow the parser: nothing it skips may hide
// levels or attributes that the parser would then read, and markup inside
// comments, CDATA, declarations and quoted values is no element.
TEST(XmlLimits, ScanCountsWhatTheParserReads) {
  const int D = pb::kXmlMaxDepth, A = pb::kXmlMaxAttributes;
  struct Case {
    const char* what;
    std::string text;
    XmlStatus expected;
  };
  const std::vector<Case> cases = {
      {"at the depth limit", nested(D), XmlStatus::Ok},
      {"one level over", nested(D + 1), XmlStatus::TooDeep},
      {"unclosed levels count too", repeat("<a>", D + 1), XmlStatus::TooDeep},
      {"siblings are no depth", "<r>" + repeat("<a></a><b/>", 5000) + "</r>", XmlStatus::Ok},
      {"empty elements with attributes", "<r>" + repeat("<a x='1' />", 5000) + "</r>", XmlStatus::Ok},
      {"markup in comments", "<r><!--" + repeat("<a>", 2 * D) + "--></r>", XmlStatus::Ok},
      {"markup in CDATA", "<r><![CDATA[" + repeat("<a>", 2 * D) + "]]></r>", XmlStatus::Ok},
      {"markup in quoted values", "<r v=\"" + repeat("<a>", 2 * D) + "\" w='>'/>", XmlStatus::Ok},
      {"declarations and DTD nodes", "<?xml version=\"1.0\"?><!DOCTYPE r>" + nested(D), XmlStatus::Ok},
      {"stray end tags give no credit", repeat("</a>", 1000) + nested(D + 1), XmlStatus::TooDeep},
      // The parser ends such a node at its first '>', quotes or not.
      {"quotes in a node that is no element hide nothing",
       "<r><1 \"><!x '>" + nested(D + 1) + "\"'</r>", XmlStatus::TooDeep},
      {"names may start with '_' or a multi-byte character",
       repeat("<_a>", D / 2) + repeat("<\xC1\xE3>", D / 2 + 1), XmlStatus::TooDeep},
      {"a comment that never ends hides nothing after it", "<r><!--" + nested(2 * D), XmlStatus::Ok},
      {"at the attribute limit", attributes(A), XmlStatus::Ok},
      {"one attribute over", attributes(A + 1), XmlStatus::TooManyAttributes},
      {"'=' in quoted values is no attribute", "<e v=\"" + repeat("=", 2 * A) + "\"/>", XmlStatus::Ok},
      {"the parser stops at NUL", "<r/>" + std::string(1, '\0') + nested(D + 1), XmlStatus::Ok},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, pb::checkXmlLimits(c.text)) << c.what;
}

// The limits leave every document the parser accepts up to them, and the
// refusal comes before the parser runs (the flood below takes the parser
// minutes; the deep one overflows its stack).
TEST(XmlLimits, ParseRefusesOverTheLimitsAndLoadsUpToThem) {
  TiXmlDocument document;
  EXPECT_EQ(XmlStatus::Ok, pb::parseXml(document, nested(pb::kXmlMaxDepth)));
  EXPECT_NE(nullptr, document.RootElement());
  EXPECT_EQ(XmlStatus::Ok, pb::parseXml(document, attributes(pb::kXmlMaxAttributes)));
  EXPECT_NE(nullptr, document.RootElement()->Attribute("a1023"));

  std::vector<std::string> lines;
  pb::setTraceSink([&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(XmlStatus::TooDeep, pb::parseXml(document, repeat("<a>", 50000)));
  EXPECT_EQ(nullptr, document.FirstChild());
  EXPECT_EQ(XmlStatus::TooManyAttributes, pb::parseXml(document, attributes(200000)));
  EXPECT_EQ(XmlStatus::NotParsed, pb::parseXml(document, "<a><b></a>"));
  EXPECT_EQ(XmlStatus::NotParsed, pb::parseXml(document, ""));
  pb::setTraceSink({});
  ASSERT_EQ(2u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("nested too deep"));
  EXPECT_NE(std::string::npos, lines[1].find("too many attributes"));
}

TEST(XmlFile, LoadsWithOneLineEndHandlingAndNamesTheRefusedFile) {
  kvxtest::ScopedUnset noC("KVX_DRIVE_C");
  kvxtest::TempDir dir;
  const std::string host = dir.str() + "/job.xml";
  const std::wstring path = pb::toWide(host);
  TiXmlDocument document;
  EXPECT_EQ(XmlStatus::Unreadable, pb::loadXmlFile(document, path));

  // CR LF and a lone CR both become LF, in attribute values as in texts.
  std::ofstream(host, std::ios::binary) << "<r v=\"1\r\n2\r3\">x\r\ny</r>";
  ASSERT_EQ(XmlStatus::Ok, pb::loadXmlFile(document, path, TIXML_ENCODING_LEGACY));
  EXPECT_STREQ("1\n2\n3", document.RootElement()->Attribute("v"));

  // The file is normalised where it was read: a CR at the end, CR CR LF,
  // and a NUL byte ending the text, through the file loader and the text
  // parser alike.
  struct Case {
    std::string bytes;
    const char* value;
  } cases[] = {
      {"<r v=\"a\r\r\nb\r\"/>", "a\n\nb\n"},
      {"<r v=\"\r\"/>\r", "\n"},
      {std::string("<r v=\"1\r\"/>\0<unclosed", 21), "1\n"},
      {std::string("<r v=\"x\"/>\0\r\r", 13), "x"},
  };
  for (const Case& c : cases) {
    std::ofstream(host, std::ios::binary | std::ios::trunc) << c.bytes;
    ASSERT_EQ(XmlStatus::Ok, pb::loadXmlFile(document, path, TIXML_ENCODING_LEGACY)) << c.value;
    EXPECT_STREQ(c.value, document.RootElement()->Attribute("v"));
    TiXmlDocument fromText;
    ASSERT_EQ(XmlStatus::Ok, pb::parseXml(fromText, c.bytes, TIXML_ENCODING_LEGACY)) << c.value;
    EXPECT_STREQ(c.value, fromText.RootElement()->Attribute("v"));
  }

  std::ofstream(host, std::ios::binary | std::ios::trunc) << repeat("<a>", 100000);
  std::vector<std::string> lines;
  pb::setTraceSink([&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(XmlStatus::TooDeep, pb::loadXmlFile(document, path));
  pb::setTraceSink({});
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("job.xml"));
}

// The loader behind model files, settings and jobs reads only a regular file
// within its bound: what else lies at the path is Unreadable at once, and the
// document is left empty.
TEST(XmlFile, OnlyRegularFilesWithinTheBoundAreLoaded) {
  kvxtest::TempDir dir;
  const std::filesystem::path at = dir.path() / "model.xml";
  for (const kvxtest::HostileFile& hostile : kvxtest::hostileFiles(pb::kXmlMaxFileBytes + 1)) {
    SCOPED_TRACE(hostile.what);
    hostile.plant(at);
    TiXmlDocument document;
    ASSERT_EQ(XmlStatus::Ok, pb::parseXml(document, "<earlier/>"));
    XmlStatus status = XmlStatus::Ok;
    EXPECT_TRUE(kvxtest::returnsAtOnce(at, [&] { status = pb::loadXmlFile(document, pb::toWide(at.string())); }));
    EXPECT_EQ(XmlStatus::Unreadable, status);
    EXPECT_EQ(nullptr, document.RootElement());
    std::filesystem::remove_all(at);
  }
}

// A loader may bound the nodes of a file too: the scan refuses a file over
// the bound before the parser runs, counting start tags, attributes, comments
// and other nodes but no end tags.
TEST(XmlFile, ANodeBoundRefusesBeforeTheParserRuns) {
  kvxtest::TempDir dir;
  const std::filesystem::path at = dir.path() / "model.xml";
  const std::wstring path = pb::toWide(at.string());
  struct Case {
    const char* what;
    std::string text;
    uint64_t nodes;  // the bound that still loads it
  } cases[] = {
      {"elements", "<r>" + repeat("<a></a>", 9) + "</r>", 10},
      {"empty elements and attributes", "<r x='1'>" + repeat("<a b='2' c='3'/>", 3) + "</r>", 11},
      {"comments and declarations", "<?xml version='1.0'?><!--c--><r><!--d--></r>", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(at, std::ios::binary | std::ios::trunc) << c.text;
    TiXmlDocument document;
    EXPECT_EQ(XmlStatus::Ok, pb::checkXmlLimits(c.text, c.nodes));
    EXPECT_EQ(XmlStatus::TooManyNodes, pb::checkXmlLimits(c.text, c.nodes - 1));
    EXPECT_EQ(XmlStatus::Ok, pb::loadXmlFile(document, path, TIXML_ENCODING_UNKNOWN, {1024, c.nodes}));
    EXPECT_EQ(XmlStatus::TooManyNodes, pb::loadXmlFile(document, path, TIXML_ENCODING_UNKNOWN, {1024, c.nodes - 1}));
    EXPECT_EQ(nullptr, document.RootElement());
    EXPECT_EQ(XmlStatus::Unreadable,
              pb::loadXmlFile(document, path, TIXML_ENCODING_UNKNOWN, {c.text.size() - 1, c.nodes}));
  }
}

// A suite of its own: it is skipped under the sanitizer, and a skip marks
// the whole suite.
// Memory that runs out while a file is parsed refuses the file: the process
// goes on (it used to end in an uncaught allocation failure). The child that
// loads it has 128 MiB of address space beyond what it holds already, and the
// file's empty elements would take gigabytes.
TEST(XmlFileUnderAddressLimit, MemoryThatRunsOutWhileParsingRefusesTheFile) {
  if (!kvxtest::kAddressLimitWorks) GTEST_SKIP() << "an address-space limit does not hold under the sanitizer";
  kvxtest::TempDir dir;
  const std::filesystem::path at = dir.path() / "job.xml";
  std::ofstream(at, std::ios::binary) << "<r>" << repeat("<a/>", 8 << 20) << "</r>";
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  const uint64_t held = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::optional<int> code = kvxtest::runForked(
      [&] {
        TiXmlDocument document;
        const XmlStatus status = pb::loadXmlFile(document, pb::toWide(at.string()));
        return status == XmlStatus::OutOfMemory && !document.RootElement() ? 0 : 1 + static_cast<int>(status);
      },
      held + (uint64_t(128) << 20), 120000);
  ASSERT_TRUE(code.has_value()) << "still loading after 2 minutes";
  EXPECT_EQ(0, *code) << "1 + the status when it was not refused for memory; 134: aborted";
}

}  // namespace
