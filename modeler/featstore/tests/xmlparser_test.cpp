/*
 * Tests of XMLParser, the document reader and writer: number formatting and length-unit scaling,
 * angle snapping, conversion of scalar texts, behaviour on missing or malformed input, path
 * navigation with GBK names, colour modes, b-curve and contour layouts, GBK files under wide and
 * narrow paths, refusal of oversized files in a memory-limited child process, and documents shared
 * between copies. Most tests build a document in memory with startDocument or parse, then read it
 * back through location and the read methods.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "modeler/featstore/KVXResource.h"
#include "tests/support/child_process.h"
#include "tests/support/testsupport.h"
#include "modeler/featstore/tests/featstore_test_util.h"
#include "platform/base/text.h"
#include "platform/base/xml_file.h"

using namespace featstore_test;

namespace {

// π to thirteen decimals, passed to the parser constructor in the angle test and written in the
// format test.
const double kPi = 3.1415926535898;

std::string textOf(XMLParser& p, TiXmlNode* parent, const char* name) {
  return p.getTextValue(p.location(parent, name));
}

// Reads the raw bytes in binary, so the encoding test sees exactly what was saved.
std::string readHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(XMLParser, NumberFormatAndLengthUnit) {
  XMLParser p;
  TiXmlNode* root = startDocument(p);
  EXPECT_STREQ(p.m_szFormat, "%.11f");
  EXPECT_EQ(p.GetUnit(), KVXDataUnit_Millimeter);

  p.SetUnit(KVXDataUnit_Meter);
  p.WriteDouble(root, "Scaled", 25.0, true);
  p.WriteDouble(root, "Plain", 25.0, false);
  p.WriteAngle(root, "Angle", kPi);
  p.WriteBool(root, "True", true);
  p.WriteBool(root, "False", false);
  // In metres a scaled length is divided by 1000 on writing, so 25 becomes 0.025. The unscaled
  // value keeps 25, and the angle π is rounded at eleven decimals.
  EXPECT_EQ(textOf(p, root, "Scaled"), "0.02500000000");
  EXPECT_EQ(textOf(p, root, "Plain"), "25.00000000000");
  EXPECT_EQ(textOf(p, root, "Angle"), "3.14159265359");  // angles are never scaled
  EXPECT_EQ(textOf(p, root, "True"), "1");
  EXPECT_EQ(textOf(p, root, "False"), "0");

  double v = 0;
  // Reading with scaling on multiplies back, so 0.025 in metres reads as 25.
  EXPECT_TRUE(p.readDouble(p.location(root, "Scaled"), v, true));
  EXPECT_DOUBLE_EQ(v, 25.0);
  EXPECT_TRUE(p.readDouble(p.location(root, "Plain"), v, false));
  EXPECT_DOUBLE_EQ(v, 25.0);

  // In millimetres the same text reads as written.
  p.SetUnit(KVXDataUnit_Millimeter);
  EXPECT_TRUE(p.readDouble(p.location(root, "Scaled"), v, true));
  EXPECT_DOUBLE_EQ(v, 0.025);

  p.SetAccuracy(3);
  p.WriteDouble(root, "Short", 1.23456, true);
  // Three decimals round 1.23456 to 1.235, with no unit factor because the unit is millimetres
  // again.
  EXPECT_EQ(textOf(p, root, "Short"), "1.235");
  p.SetAccuracy(11);
  EXPECT_STREQ(p.m_szFormat, "%.11f");
  // An out-of-range accuracy still gives a complete format.
  p.SetAccuracy(-4);
  // Accuracy is held to the range 0 to 99, so -4 gives %.0f and 100000 gives %.99f.
  EXPECT_STREQ(p.m_szFormat, "%.0f");
  p.SetAccuracy(100000);
  EXPECT_STREQ(p.m_szFormat, "%.99f");
}

TEST(XMLParser, NumbersAreWrittenWithPrintfsDigits) {
  // Rounding ties, values at the edge of the decimals, huge and tiny values,
  // negative zero and the non-finite ones, at every accuracy a file uses and
  // the extremes.
  const double values[] = {0.0,    -0.0,     0.5,      2.5,       1.0 / 3,  -2.0 / 3,   5e-12,
                           1.5e-11, 2.5e-11, 0.125,    123456789.123456789, 1e15,     -1e20,
                           1e300,  -1.7976931348623157e308, 4.9e-324, NAN,  -NAN,     INFINITY,
                           -INFINITY};
  // The expected text is snprintf with the parser's own format, so WriteDouble must match printf
  // digit for digit, including signed zero, NaN and infinity. Each write appends a new V, so the
  // last child is the one just written.
  for (int accuracy : {0, 1, 3, 11, 17, 40, 99}) {
    XMLParser p;
    TiXmlNode* root = startDocument(p);
    p.SetAccuracy(accuracy);
    for (double value : values) {
      p.WriteDouble(root, "V", value, false);
      char expected[512];
      std::snprintf(expected, sizeof expected, p.m_szFormat, value);
      EXPECT_EQ(p.getTextValue(root->LastChild()), std::string(expected)) << accuracy << " " << value;
    }
  }
}

TEST(XMLParser, AngleSnapsToPiAndTwoPi) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"6.2826", 2 * kPi}, {"6.2841", 2 * kPi}, {"3.1406", kPi}, {"3.1425", kPi},
      {"3.1405", 3.1405},  {"6.2800", 6.28},    {"1.5", 1.5},    {"-3.1416", -3.1416},
  };
  for (const Case& c : cases) {
    // With kPi and 0.001, texts within 0.001 of π or 2π read as exactly those values. 6.2841,
    // about 0.0009 above 2π, snaps; 3.1405, about 0.0011 below π, and 6.28 stay as read. The
    // negative -3.1416 is not snapped.
    XMLParser p(kPi, 0.001);
    parse(p, std::string("<R><A>") + c.text + "</A></R>");
    p.SetUnit(KVXDataUnit_Meter);  // never scaled
    double v = 0;
    EXPECT_TRUE(p.readAngle(p.location("A"), v));
    EXPECT_EQ(v, c.expected) << c.text;
  }
}

TEST(XMLParser, ScalarTextsConvertAsTheCConversionsDo) {
  struct Case {
    const char* text;
    bool b;
    int i;
    double d;
  } cases[] = {
      {"1", true, 1, 1},     {"2", false, 2, 2},      {"true", false, 0, 0},
      {"01", true, 1, 1},    {"12abc", false, 12, 12}, {"-0.5", false, 0, -0.5},
      {"abc", false, 0, 0},  {"1.9", true, 1, 1.9},
  };
  // The cases fit three rules. readBool is true only when the leading integer is 1, so "01" and
  // "1.9" count but "2" and "true" do not. readInt takes the leading integer as atoi does.
  // readDouble parses as atof does, so "12abc" gives 12.
  for (const Case& c : cases) {
    XMLParser p;
    parse(p, std::string("<R><V>") + c.text + "</V></R>");
    bool b = !c.b;
    int i = -99;
    double d = -99;
    TiXmlNode* v = p.location("V");
    EXPECT_TRUE(p.readBool(v, b));
    EXPECT_TRUE(p.readInt(v, i));
    EXPECT_TRUE(p.readDouble(v, d, false));
    EXPECT_EQ(b, c.b) << c.text;
    EXPECT_EQ(i, c.i) << c.text;
    EXPECT_DOUBLE_EQ(d, c.d) << c.text;
  }
}

TEST(XMLParser, ReadersOfMissingOrEmptyElementsLeaveTheTarget) {
  XMLParser p;
  parse(p, "<R><Empty/><Nested><X>1</X></Nested></R>");
  bool b = true;
  int i = 7;
  double d = 7.5;
  char text[XMLParser::kTextBufferSize] = "keep";
  KVXPoint pt(1, 2, 3);
  // A null node, an empty element and an element holding only child elements all give no text, so
  // every scalar reader fails and leaves its target unchanged.
  for (TiXmlNode* node : {static_cast<TiXmlNode*>(nullptr), p.location("Empty"), p.location("Nested")}) {
    EXPECT_FALSE(p.readBool(node, b));
    EXPECT_FALSE(p.readInt(node, i));
    EXPECT_FALSE(p.readDouble(node, d, true));
    EXPECT_FALSE(p.readAngle(node, d));
    EXPECT_FALSE(p.readString(node, text));
  }
  EXPECT_TRUE(b);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(d, 7.5);
  EXPECT_STREQ(text, "keep");

  // Compound readers keep the parts they cannot read and still succeed.
  EXPECT_FALSE(p.readPoint(nullptr, pt));
  // Nested's child X holds 1, which already equals pt's x, so the point looks unchanged. The next
  // document, where X is 9, shows that the reader does take X and keeps y and z.
  EXPECT_TRUE(p.readPoint(p.location("Nested"), pt));
  expectSame(pt, KVXPoint(1, 2, 3));
  p.SetUnit(KVXDataUnit_Millimeter);
  parse(p, "<R><P><X>9</X></P></R>");
  EXPECT_TRUE(p.readPoint(p.location("P"), pt));
  expectSame(pt, KVXPoint(9, 2, 3));

  KVXHelix h = sampleHelix();
  parse(p, "<R><H><Pitch>5</Pitch></H></R>");
  // Only the pitch is present: it becomes 5, while the turns and the arc radius keep sampleHelix's
  // values.
  EXPECT_TRUE(p.readHelix(p.location("H"), h));
  EXPECT_DOUBLE_EQ(h.m_dPitch, 5);
  EXPECT_DOUBLE_EQ(h.m_dTurns, sampleHelix().m_dTurns);
  EXPECT_DOUBLE_EQ(h.m_arc.m_dRadius, 8);

  // Writers refuse a null parent.
  EXPECT_FALSE(p.WriteDouble(nullptr, "V", 1, true));
  EXPECT_FALSE(p.WriteContours(nullptr, "V", {}));
  EXPECT_EQ(p.insertNode(nullptr, "V"), nullptr);
}

TEST(XMLParser, ReadStringIsBoundedToTheCallersBuffer) {
  XMLParser p;
  std::string longText(1000, 'a');
  parse(p, "<R><S>" + longText + "</S></R>");
  char buffer[XMLParser::kTextBufferSize + 8];
  std::memset(buffer, 'z', sizeof buffer);
  EXPECT_TRUE(p.readString(p.location("S"), buffer));
  // The 1000-character text is cut to 259 characters plus a terminator, and the byte at index
  // kTextBufferSize keeps its 'z', so the reader writes only within that size. The string overload
  // applies the same cut.
  EXPECT_EQ(std::strlen(buffer), 259u);
  EXPECT_EQ(buffer[XMLParser::kTextBufferSize], 'z');
  std::string s;
  EXPECT_TRUE(p.readString(p.location("S"), s));
  EXPECT_EQ(s.size(), 259u);
}

TEST(XMLParser, Navigation) {
  XMLParser p;
  parse(p, "<Root><A><B>text</B><B>second</B><C/></A><D><A>inner</A></D></Root>");
  TiXmlNode* a = p.location("A");
  ASSERT_NE(a, nullptr);
  // An empty path finds nothing from the document but returns the start node when one is given.
  // Empty segments from doubled or trailing slashes are skipped, and a wide path finds the same
  // node as its narrow form.
  EXPECT_EQ(p.location(""), nullptr);
  EXPECT_EQ(p.location(a, ""), a);
  EXPECT_STREQ(p.getTextValue(p.location("A/B")), "text");
  EXPECT_STREQ(p.getTextValue(p.location("//A//B/")), "text");
  EXPECT_EQ(p.location("A/Missing"), nullptr);
  EXPECT_EQ(p.location(L"A/C"), p.location("A/C"));
  EXPECT_STREQ(p.getTextValue(p.location(p.root(), "D/A")), "inner");

  // findChild tries the node itself first, then depth-first in document order.
  TiXmlNode* found = nullptr;
  EXPECT_TRUE(p.findChild(a, "A", found));
  EXPECT_EQ(found, a);
  EXPECT_TRUE(p.findChild(p.root(), "A", found));
  EXPECT_EQ(found, a);
  EXPECT_TRUE(p.findChild(p.location("D"), "A", found));
  EXPECT_STREQ(p.getTextValue(found), "inner");
  TiXmlNode* untouched = a;
  EXPECT_FALSE(p.findChild(p.root(), "Nothing", untouched));
  EXPECT_FALSE(p.findChild(nullptr, "A", untouched));
  EXPECT_EQ(untouched, a);
  // Texts are not elements: a text equal to a name is not found.
  EXPECT_FALSE(p.findChild(p.root(), "second", untouched));

  TiXmlNode* b = p.location("A/B");
  // Without a name, next steps to the following sibling; with a name, it finds the next sibling of
  // that name; with an empty name, it finds nothing.
  EXPECT_STREQ(p.getTextValue(p.next(b)), "second");
  EXPECT_STREQ(p.next(p.next(b))->Value(), "C");
  EXPECT_EQ(p.next(b, "C"), p.location("A/C"));
  EXPECT_EQ(p.next(b, ""), nullptr);
  EXPECT_EQ(p.next(nullptr), nullptr);
  EXPECT_NE(p.firstChild(b)->ToText(), nullptr);
  EXPECT_STREQ(p.getTextValue(nullptr), "");
  EXPECT_STREQ(p.getTextValue(p.location("A/C")), "");
  EXPECT_TRUE(p.isEqual(b, "B"));
  EXPECT_TRUE(p.isEqual(b, L"B"));
  EXPECT_FALSE(p.isEqual(b, "b"));
  EXPECT_FALSE(p.isEqual(nullptr, "B"));
}

TEST(XMLParser, LocationSplitsGbkNamesByCharacter) {
  XMLParser p;
  // "表/格" style names: GBK lead bytes keep their trail byte.
  std::string a = platform::base::wideToGbk(L"参数");
  std::string b = platform::base::wideToGbk(L"默认值");
  parse(p, "<R><" + a + "><" + b + ">5</" + b + "></" + a + "></R>");
  // The narrow path is split on '/' without cutting a GBK character, and the wide form of the same
  // path reaches the same element.
  EXPECT_STREQ(p.getTextValue(p.location((a + "/" + b).c_str())), "5");
  EXPECT_STREQ(p.getTextValue(p.location((L"参数/默认值"))), "5");
}

TEST(XMLParser, ColourModes) {
  XMLParser p;
  TiXmlNode* root = startDocument(p);
  TiXmlNode* feature = p.insertNode(root, "F");
  // Mode 2 writes the named colour element with one mode child, which holds the three components
  // as integer texts.
  ASSERT_TRUE(p.WriteColor(feature, KVXResourceString(1435), KVXColor(10, 20, 30), 2));
  TiXmlNode* colour = p.location(feature, KVXResourceString(1435));
  ASSERT_NE(colour, nullptr);
  TiXmlNode* mode = p.firstChild(colour);
  EXPECT_TRUE(p.isEqual(mode, KVXResourceString(1506)));
  EXPECT_STREQ(p.getTextValue(p.location(mode, KVXResourceString(1503))), "10");
  EXPECT_STREQ(p.getTextValue(p.location(mode, KVXResourceString(1504))), "20");
  EXPECT_STREQ(p.getTextValue(p.location(mode, KVXResourceString(1505))), "30");

  KVXColor c;
  EXPECT_FALSE(p.readColor(feature, c, 1));  // no feature-colour element in it
  expectSame(c, KVXColor());
  EXPECT_FALSE(p.readColor(p.insertNode(root, "NoColour"), c, 2));
  EXPECT_TRUE(p.readColor(feature, c, 2));
  expectSame(c, KVXColor(10, 20, 30));
  EXPECT_TRUE(p.readColor(colour, c, 2));  // the colour element itself

  // ModifyColor rewrites the components inside the existing mode child. A node without a child, or
  // a null node, is refused.
  EXPECT_TRUE(p.ModifyColor(colour, KVXColor(1, 2, 3)));
  KVXColor m;
  EXPECT_TRUE(p.readColor(feature, m, 2));
  expectSame(m, KVXColor(1, 2, 3));
  EXPECT_FALSE(p.ModifyColor(p.insertNode(root, "Childless"), KVXColor(1, 2, 3)));
  EXPECT_FALSE(p.ModifyColor(nullptr, KVXColor(1, 2, 3)));

  // An unknown mode writes only the named element.
  EXPECT_TRUE(p.WriteColor(root, "Odd", KVXColor(1, 1, 1), 7));
  EXPECT_EQ(p.firstChild(p.location("Odd")), nullptr);
}

TEST(XMLParser, BCurveLayoutNamesKnotsAndPointsByNumber) {
  XMLParser p;
  TiXmlNode* root = startDocument(p);
  p.WriteBCurve(root, "C", sampleBCurve(4));
  TiXmlNode* c = p.location("C");
  std::string knot = KVXResourceString(1485).c_str();
  std::string point = KVXResourceString(1476).c_str();
  // The control-point count is written as text. Knot element names end in a number, with 7 present
  // and 8 absent for this curve, and point 2 carries the weight 0.70710678 at eleven decimals.
  EXPECT_STREQ(p.getTextValue(p.location(c, KVXResourceString(1483))), "4");
  EXPECT_NE(p.location(c, (knot + "7").c_str()), nullptr);
  EXPECT_EQ(p.location(c, (knot + "8").c_str()), nullptr);
  TiXmlNode* p4 = p.location(c, (point + "2").c_str());
  ASSERT_NE(p4, nullptr);
  EXPECT_STREQ(p.getTextValue(p.location(p4, "W")), "0.70710678000");

  // A curve of another dimension writes no control points and a count of 0.
  KVXBCurve odd = sampleBCurve(3);
  odd.m_nDimension = 2;
  p.WriteBCurve(root, "Odd", odd);
  EXPECT_STREQ(p.getTextValue(p.location((std::string("Odd/") + KVXResourceString(1483).c_str()).c_str())), "0");
  KVXBCurve back;
  EXPECT_TRUE(p.readBCurve(p.location("Odd"), back));
  EXPECT_TRUE(back.m_ctrlPoints.empty());
  EXPECT_EQ(back.m_knots.size(), 3u);  // order 3 + count 0 knots are read
}

TEST(XMLParser, BCurveWithACorruptCountStaysBounded) {
  XMLParser p;
  std::string s = KVXResourceString(1477).c_str();
  std::string xml = "<R><C><" + s + "/><a/><b>0</b><c>0</c><d>3</d><e>2</e><f>2000000000</f><g>0</g>"
                    "<k>0</k><k>1</k></C></R>";
  parse(p, xml);
  KVXBCurve curve;
  // The reader still succeeds despite the value 2000000000 in the file. Only the two knot elements
  // present become knots, no control point is created, and the dimension reads 3.
  EXPECT_TRUE(p.readBCurve(p.location("C"), curve));
  EXPECT_EQ(curve.m_nDimension, 3);
  EXPECT_EQ(curve.m_knots.size(), 2u);
  EXPECT_TRUE(curve.m_ctrlPoints.empty());
}

TEST(XMLParser, ContourReaderSkipsUnknownChildrenAndFaceReadsByPosition) {
  XMLParser p;
  TiXmlNode* root = startDocument(p);
  TiXmlNode* c = p.insertNode(root, "C");
  p.WriteLine(c, KVXResourceString(1489), KVXLine(KVXPoint(0, 0, 0), KVXPoint(1, 0, 0)));
  p.insertNode(c, "Unknown");
  p.WriteArc(c, KVXResourceString(1490), KVXArc());
  KVXContour contour;
  // The unknown child is skipped, so the arc becomes the second key, with kind 1.
  EXPECT_TRUE(p.readContour(c, contour));
  ASSERT_EQ(contour.m_keys.size(), 2u);
  EXPECT_EQ(contour.m_keys[1].m_nKind, 1);

  // A contour key of kind 3 (never used) is skipped by the writer.
  KVXContour odd;
  odd.AddLine(KVXLine());
  odd.m_keys.push_back({3, 0});
  TiXmlNode* out = p.insertNode(root, "Out");
  p.WriteContour(out, odd);
  int n = 0;
  for (TiXmlNode* k = p.firstChild(out); k; k = p.next(k)) ++n;
  EXPECT_EQ(n, 1);

  parse(p, "<R><F><Anything><Any/></Anything><Flag>1</Flag></F></R>");
  KVXFace face;
  // The face reader takes its first child as a contour whatever that child is named, so one
  // contour results, and the Flag element sets the flag. A null node fails.
  EXPECT_TRUE(p.readFace(p.location("F"), face));
  EXPECT_EQ(face.m_contours.size(), 1u);
  EXPECT_TRUE(face.m_bFlag);
  EXPECT_FALSE(p.readFace(nullptr, face));
}

TEST(XMLParser, FilesAreGbkUnderWideAndNarrowPaths) {
  kvxtest::TempDir dir;
  std::filesystem::create_directories(dir.path() / "模型");
  std::wstring wide = platform::base::fromHostPath(dir.str()) + L"\\模型\\零件.xml";

  XMLParser p;
  TiXmlNode* root = startDocument(p);
  p.WriteString(root, "Name", platform::base::wideToGbk(L"齿轮").c_str());
  // Saving to a wide path with a GBK directory and file name must create the file there.
  ASSERT_TRUE(p.save(wide.c_str()));

  std::string bytes = readHostFile(dir.str() + "/模型/零件.xml");
  // The file declares gb2312 and holds the name as GBK bytes; the UTF-8 form of those characters
  // must not appear.
  EXPECT_NE(bytes.find("encoding=\"gb2312\""), std::string::npos);
  EXPECT_NE(bytes.find(platform::base::wideToGbk(L"齿轮")), std::string::npos);
  EXPECT_EQ(bytes.find("齿轮"), std::string::npos);  // not UTF-8

  XMLParser q;
  ASSERT_TRUE(q.open(platform::base::wideToGbk(wide).c_str()));
  EXPECT_EQ(platform::base::gbkToWide(q.getTextValue(q.location("Name"))), L"齿轮");
  XMLParser w;
  ASSERT_TRUE(w.open(wide.c_str()));
  EXPECT_TRUE(w.isEqual(w.root(), "ModelInfo"));
}

TEST(XMLParser, OpenFailuresLeaveAnEmptyDocument) {
  kvxtest::TempDir dir;
  XMLParser p;
  startDocument(p);
  // A failed open discards the document that startDocument created, so neither a missing nor a
  // malformed file leaves a root or any child.
  EXPECT_FALSE(p.open(windowsPath(dir, "missing.xml").c_str()));
  EXPECT_EQ(p.root(), nullptr);
  EXPECT_EQ(p.document()->FirstChild(), nullptr);

  std::ofstream(dir.str() + "/broken.xml") << "<ModelInfo><A></ModelInfo>";
  EXPECT_FALSE(p.open(windowsPath(dir, "broken.xml").c_str()));
  EXPECT_EQ(p.root(), nullptr);
  EXPECT_EQ(p.location("A"), nullptr);
}

// A model file of `bytes` bytes of empty elements, the content that costs the
// parser most: a node every four bytes, a few hundred bytes of tree each.
void writeEmptyElements(const std::string& host, uint64_t bytes) {
  std::ofstream out(host, std::ios::binary);
  out << "<ModelInfo>";
  // left is unsigned, so bytes must be at least the 23-byte wrapper. Whole 1 MiB pieces of 2^18
  // "<a/>" come first, then a cut piece and up to three spaces, so the file is exactly bytes long.
  // For 64 MiB, left is 67108841: 63 pieces, 1048552 bytes of elements and one space.
  uint64_t left = bytes - std::strlen("<ModelInfo></ModelInfo>");
  std::string piece;
  for (int i = 0; i < (1 << 18); ++i) piece += "<a/>";
  for (; left >= piece.size(); left -= piece.size()) out << piece;
  out << piece.substr(0, left / 4 * 4) << std::string(left % 4, ' ') << "</ModelInfo>";
}

// A suite of its own: it is skipped under the sanitizer, and a skip marks
// the whole suite.
// A file beyond what a model holds, in bytes or in nodes, is refused before
// the parser builds its tree: it costs neither minutes nor gigabytes, and a
// process with 3 GiB of address space goes on (a file of empty elements just
// under the general XML bound used to end in an uncaught allocation failure).
// Each load runs in a child process held to that address space.
TEST(XMLParserUnderAddressLimit, ModelFilesBeyondWhatAModelHoldsAreRefusedWithoutAbort) {
  if (!kvxtest::kAddressLimitWorks) GTEST_SKIP() << "an address-space limit does not hold under the sanitizer";
  kvxtest::TempDir dir;
  struct Case {
    const char* what;
    uint64_t bytes;
  } cases[] = {
      {"64 MiB of empty elements", uint64_t(64) << 20},
      {"empty elements just under the general XML bound", platform::base::kXmlMaxFileBytes - 1},
      {"empty elements just under the model file bound", XMLParser::kMaxModelFileBytes - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeEmptyElements(dir.str() + "/huge.xml", c.bytes);
    const std::string path = windowsPath(dir, "huge.xml");
    // The load runs in a child process held to 3 GiB of address space and 300000 ms. The lambda's
    // result becomes the child's exit code, and an empty optional means the child did not finish
    // in time.
    const std::optional<int> code = kvxtest::runForked(
        [&] {
          XMLParser p;
          return p.open(path.c_str()) ? 1 : p.root() != nullptr ? 2 : 0;
        },
        uint64_t(3) << 30, 300000);
    ASSERT_TRUE(code.has_value()) << "still loading after 5 minutes";
    EXPECT_EQ(0, *code) << "0: refused, 1: loaded, 2: refused with a tree, 134: aborted";
    // The file is removed so the next case starts from a new file of its own size.
    std::remove((dir.str() + "/huge.xml").c_str());
  }
}

TEST(XMLParser, CopiesShareTheDocumentUntilTheLastGoes) {
  auto original = std::make_unique<XMLParser>();
  TiXmlNode* root = startDocument(*original);
  original->WriteInt(root, "N", 5);
  original->SetUnit(KVXDataUnit_Meter);
  original->SetAccuracy(4);
  // Copy construction and assignment share the original's document, so it outlives the original:
  // after the reset, the copy still reads N as 5, and both copies have the same root, unit and
  // format.
  XMLParser copy(*original);
  XMLParser assigned;
  assigned = *original;
  original.reset();
  int n = 0;
  EXPECT_TRUE(copy.readInt(copy.location("N"), n));
  EXPECT_EQ(n, 5);
  EXPECT_EQ(assigned.root(), copy.root());
  EXPECT_EQ(assigned.GetUnit(), KVXDataUnit_Meter);
  EXPECT_STREQ(assigned.m_szFormat, "%.4f");
  kvxtest::AssignToItself(assigned);  // self-assignment keeps everything
  EXPECT_EQ(assigned.root(), copy.root());
  EXPECT_TRUE(copy.clear());
  EXPECT_EQ(copy.root(), nullptr);
}
