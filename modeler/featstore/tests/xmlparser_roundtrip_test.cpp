// Every value kind written by XMLParser, saved, loaded and read back, in both
// length units.
#include <functional>

#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/tests/featstore_test_util.h"
#include "platform/base/text.h"

using namespace featstore_test;

namespace {

// One value kind of the round trip. Write puts element "V" (or a fixed resource-named element)
// under the root of a fresh document. Check runs on a parser that reopened the saved file and
// reads from that root.
struct ValueCase {
  const char* kind;
  std::function<void(XMLParser&, TiXmlNode*)> write;  // writes element "V" under the root
  std::function<void(XMLParser&, TiXmlNode*)> check;  // reads it back from the root and compares
};

// Builds a fresh list on every call, so each check compares against sample values rebuilt on its
// own.
std::vector<ValueCase> valueCases() {
  return {
      {"bool",
       [](XMLParser& p, TiXmlNode* r) { p.WriteBool(r, "V", true); },
       [](XMLParser& p, TiXmlNode* r) {
         bool v = false;
         EXPECT_TRUE(p.readBool(p.location(r, "V"), v));
         EXPECT_TRUE(v);
       }},
      {"int",
       [](XMLParser& p, TiXmlNode* r) { p.WriteInt(r, "V", -42); },
       [](XMLParser& p, TiXmlNode* r) {
         int v = 0;
         EXPECT_TRUE(p.readInt(p.location(r, "V"), v));
         EXPECT_EQ(v, -42);
       }},
      {"length",
       [](XMLParser& p, TiXmlNode* r) { p.WriteDouble(r, "V", 123.456789, true); },
       [](XMLParser& p, TiXmlNode* r) {
         // The length is written with scaling on, so in metres the file holds it divided by 1000.
         // Reading with the same flag and unit must bring back 123.456789 within kTol.
         double v = 0;
         EXPECT_TRUE(p.readDouble(p.location(r, "V"), v, true));
         EXPECT_NEAR(v, 123.456789, kTol);
       }},
      {"angle",
       [](XMLParser& p, TiXmlNode* r) { p.WriteAngle(r, "V", 1.2345678901); },
       [](XMLParser& p, TiXmlNode* r) {
         double v = 0;
         EXPECT_TRUE(p.readAngle(p.location(r, "V"), v));
         // Angles are not scaled by the unit, so the tighter 1e-10 bound holds in both units.
         EXPECT_NEAR(v, 1.2345678901, 1e-10);
       }},
      {"string",
       [](XMLParser& p, TiXmlNode* r) {
         // The text mixes GBK characters with the XML specials <, & and quotes, which must survive
         // escaping on save and unescaping on load.
         p.WriteString(r, "V", platform::base::wideToGbk(L"拉伸 <1> & \"a\"").c_str());
       },
       [](XMLParser& p, TiXmlNode* r) {
         // The buffer has the size readString writes into.
         char buffer[XMLParser::kTextBufferSize] = "";
         EXPECT_TRUE(p.readString(p.location(r, "V"), buffer));
         EXPECT_EQ(platform::base::gbkToWide(buffer), L"拉伸 <1> & \"a\"");
       }},
      {"point",
       [](XMLParser& p, TiXmlNode* r) { p.WritePoint(r, "V", KVXPoint(1.5, -2.25, 1000)); },
       [](XMLParser& p, TiXmlNode* r) {
         KVXPoint v;
         EXPECT_TRUE(p.readPoint(p.location(r, "V"), v));
         expectSame(v, KVXPoint(1.5, -2.25, 1000));
       }},
      {"direction",
       [](XMLParser& p, TiXmlNode* r) { p.WriteDirection(r, "V", KVXVector(0, 0.6, -0.8)); },
       [](XMLParser& p, TiXmlNode* r) {
         KVXVector v;
         EXPECT_TRUE(p.readDirection(p.location(r, "V"), v));
         expectSame(v, KVXVector(0, 0.6, -0.8));
       }},
      {"point4",
       [](XMLParser& p, TiXmlNode* r) { p.WritePoint4(r, "V", KVXPoint4(1, 2, 3, 0.5)); },
       [](XMLParser& p, TiXmlNode* r) {
         KVXPoint4 v;
         EXPECT_TRUE(p.readPoint4(p.location(r, "V"), v));
         expectSame(v, KVXPoint4(1, 2, 3, 0.5));
       }},
      {"line",
       [](XMLParser& p, TiXmlNode* r) {
         p.WriteLine(r, "V", KVXLine(KVXPoint(1, 2, 3), KVXPoint(4, 5, 6)));
       },
       [](XMLParser& p, TiXmlNode* r) {
         KVXLine v;
         EXPECT_TRUE(p.readLine(p.location(r, "V"), v));
         expectSame(v, KVXLine(KVXPoint(1, 2, 3), KVXPoint(4, 5, 6)));
       }},
      {"arc",
       [](XMLParser& p, TiXmlNode* r) { p.WriteArc(r, "V", sampleContour().m_arcs[0]); },
       [](XMLParser& p, TiXmlNode* r) {
         KVXArc v;
         EXPECT_TRUE(p.readArc(p.location(r, "V"), v));
         expectSame(v, sampleContour().m_arcs[0]);
       }},
      {"full circle, no sense",
       [](XMLParser& p, TiXmlNode* r) {
         // A full circle whose start and end coincide, written with sense false.
         bool sense = false;
         p.WriteArc(r, "V", KVXArc(3, KVXPoint(3, 0, 0), KVXPoint(3, 0, 0), KVXPoint(), KVXVector(0, 0, 1),
                                   sense, true));
       },
       [](XMLParser& p, TiXmlNode* r) {
         KVXArc v;
         // Sense starts true, so the check shows that the reader stores the written false rather
         // than leaving the field as it was.
         v.m_bSense = true;
         EXPECT_TRUE(p.readArc(p.location(r, "V"), v));
         EXPECT_TRUE(v.m_bFullCircle);
         EXPECT_FALSE(v.m_bSense);
         EXPECT_NEAR(v.m_dRadius, 3, kTol);
       }},
      {"ellipse",
       [](XMLParser& p, TiXmlNode* r) { p.WriteEllipse(r, "V", sampleContour().m_ellipses[0]); },
       [](XMLParser& p, TiXmlNode* r) {
         KVXEllipse v;
         // Presetting sense to true lets expectSame catch a reader that does not set that field.
         v.m_bSense = true;
         EXPECT_TRUE(p.readEllipse(p.location(r, "V"), v));
         expectSame(v, sampleContour().m_ellipses[0]);
       }},
      {"b-curve",
       [](XMLParser& p, TiXmlNode* r) { p.WriteBCurve(r, "V", sampleBCurve(3)); },
       [](XMLParser& p, TiXmlNode* r) {
         KVXBCurve v;
         EXPECT_TRUE(p.readBCurve(p.location(r, "V"), v));
         expectSame(v, sampleBCurve(3));
       }},
      {"weighted b-curve",
       [](XMLParser& p, TiXmlNode* r) { p.WriteBCurve(r, "V", sampleBCurve(4)); },
       [](XMLParser& p, TiXmlNode* r) {
         KVXBCurve v;
         EXPECT_TRUE(p.readBCurve(p.location(r, "V"), v));
         expectSame(v, sampleBCurve(4));
       }},
      {"helix",
       [](XMLParser& p, TiXmlNode* r) { p.WriteHelix(r, "V", sampleHelix()); },
       [](XMLParser& p, TiXmlNode* r) {
         KVXHelix v;
         EXPECT_TRUE(p.readHelix(p.location(r, "V"), v));
         expectSame(v, sampleHelix());
       }},
      {"plane",
       [](XMLParser& p, TiXmlNode* r) {
         // The plane is written under a fixed resource name, and its reader takes the parent
         // rather than the element, so the check passes the root itself. The axis below works the
         // same way.
         p.WritePlane(r, KVXResourceString(1465), KVXPlane{KVXPoint(0, 5, 10), KVXVector(0, 1, 0)});
       },
       [](XMLParser& p, TiXmlNode* r) {
         KVXPlane v;
         EXPECT_TRUE(p.readPlane(r, v));
         expectSame(v, KVXPlane{KVXPoint(0, 5, 10), KVXVector(0, 1, 0)});
       }},
      {"axis",
       [](XMLParser& p, TiXmlNode* r) {
         p.WriteAxis(r, KVXResourceString(1436), KVXVector(0, 0, 1), KVXPoint(7, 8, 9));
       },
       [](XMLParser& p, TiXmlNode* r) {
         KVXVector d;
         KVXPoint pt;
         EXPECT_TRUE(p.readAxis(r, d, pt));
         expectSame(d, KVXVector(0, 0, 1));
         expectSame(pt, KVXPoint(7, 8, 9));
       }},
      {"contours",
       [](XMLParser& p, TiXmlNode* r) {
         // The empty contour in the middle must come back as an empty entry in its place, not be
         // dropped.
         p.WriteContours(r, "V", {sampleContour(), KVXContour(), sampleContour()});
       },
       [](XMLParser& p, TiXmlNode* r) {
         std::vector<KVXContour> v;
         EXPECT_TRUE(p.readContours(p.location(r, "V"), v));
         expectSame(v, {sampleContour(), KVXContour(), sampleContour()});
       }},
      {"face",
       [](XMLParser& p, TiXmlNode* r) {
         // The flag is set so the read has to restore more than the contour list.
         KVXFace f;
         f.m_contours = {sampleContour()};
         f.m_bFlag = true;
         p.WriteFace(r, "V", f);
       },
       [](XMLParser& p, TiXmlNode* r) {
         KVXFace v, f;
         f.m_contours = {sampleContour()};
         f.m_bFlag = true;
         EXPECT_TRUE(p.readFace(p.location(r, "V"), v));
         expectSame(v, f);
       }},
      {"feature names",
       [](XMLParser& p, TiXmlNode* r) {
         // The empty middle name must survive as an empty string in its position.
         p.WriteFeatures(r, "V", {"Boss1", "", platform::base::wideToGbk(L"切除2")});
       },
       [](XMLParser& p, TiXmlNode* r) {
         std::vector<std::string> v;
         EXPECT_TRUE(p.readFeatures(p.location(r, "V"), v));
         EXPECT_EQ(v, (std::vector<std::string>{"Boss1", "", platform::base::wideToGbk(L"切除2")}));
       }},
      {"colour",
       [](XMLParser& p, TiXmlNode* r) {
         // The colour goes under its own holder "V" because readColor is given that holder and
         // looks for the colour element inside it; mode 1 is used on both sides.
         TiXmlNode* holder = p.insertNode(r, "V");
         p.WriteColor(holder, KVXResourceString(1435), KVXColor(10, 200, 255), 1);
       },
       [](XMLParser& p, TiXmlNode* r) {
         KVXColor v;
         EXPECT_TRUE(p.readColor(p.location(r, "V"), v, 1));
         expectSame(v, KVXColor(10, 200, 255));
       }},
  };
}

// Runs every case once in metres and once in millimetres.
class ValueRoundTrip : public testing::TestWithParam<KVXDataUnit> {};

TEST_P(ValueRoundTrip, EveryValueKindThroughAFile) {
  kvxtest::TempDir dir;
  for (const ValueCase& c : valueCases()) {
    SCOPED_TRACE(c.kind);
    // The file name carries the unit's numeric value, and every case of one unit overwrites the
    // same file.
    std::string path = windowsPath(dir, std::string("value-") + std::to_string(GetParam()) + ".xml");
    {
      // The writer lives only in this block, so the reader sees nothing but what the saved file
      // holds.
      XMLParser writer;
      writer.SetUnit(GetParam());
      c.write(writer, startDocument(writer));
      ASSERT_TRUE(writer.save(path.c_str()));
    }
    XMLParser reader;
    reader.SetUnit(GetParam());
    ASSERT_TRUE(reader.open(path.c_str()));
    // A failed load leaves no root, so the test stops before the check would use it.
    ASSERT_NE(reader.root(), nullptr);
    c.check(reader, reader.root());
  }
}

// The name generator gives each instance a readable unit suffix instead of an index.
INSTANTIATE_TEST_SUITE_P(Units, ValueRoundTrip,
                         testing::Values(KVXDataUnit_Meter, KVXDataUnit_Millimeter),
                         [](const testing::TestParamInfo<KVXDataUnit>& info) {
                           return info.param == KVXDataUnit_Meter ? std::string("Metres")
                                                                  : std::string("Millimetres");
                         });

}  // namespace
