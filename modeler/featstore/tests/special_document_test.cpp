// The special-model section of the model document: which record a section
// makes, its place in a written file, whole files read and written back, and
// the feature table of the second extension-spring form.
#include <sstream>

#include "modeler/featstore/KVXXMLOperation.h"
#include "modeler/featstore/tests/special_test_util.h"
#include "platform/base/text.h"

using namespace featstore_test;

namespace {

std::string fixtureWindowsPath(const std::string& name) {
  // Returns specialFixture's path unchanged, in the form the document reader is given.
  return specialFixture(name);
}

void writeAndSave(KVXXMLOperation& doc, const std::string& path) {
  // The parser still holds the tree read from the file; clearing it first makes the saved file
  // contain only what WriteXML produces. An ASSERT inside this helper ends only the helper, not
  // the calling test.
  doc.m_parser.clear();
  ASSERT_TRUE(doc.WriteXML());
  ASSERT_TRUE(doc.SaveXML(path));
}

// A model file written from text into the folder; its Windows-form path.
std::string writeModel(const kvxtest::TempDir& dir, const std::string& name, const std::string& body,
                       const std::string& table = "") {
  // A minimal model: the fixed header elements, a Parameters element (text 1401) defining H = 50,
  // the element of text 1404 holding the optional table, and then the caller's body, all inside
  // the root.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"yes\" ?>\n"
      "<ModelInfo><FormatVersion>2.0.2</FormatVersion><Source>SolidWorks</Source>"
      "<Version>2008</Version><Type>SLDPRT</Type>" +
      el(1401, "<H><ParameterValue>50</ParameterValue><ParameterDefault>50</ParameterDefault></H>") +
      el(1404, table) + body + "</ModelInfo>\n";
  const std::string path = windowsPath(dir, name);
  // EXPECT rather than ASSERT: the path is returned even when writing fails, so the following
  // ReadXML reports it.
  EXPECT_TRUE(platform::base::writeFileAtomically(platform::base::toWide(path), text));
  return path;
}

std::string group(std::initializer_list<const char*> names) {
  std::string g;
  // group({"A", "B"}) gives el(1507, el(1457, "A") + el(1457, "B")), which is one group of the
  // feature table.
  for (const char* n : names) g += el(1457, n);
  return el(1507, g);
}

// The design values of a special record, as text.
std::string designValues(const KVXBaseData* record) {
  std::ostringstream s;
  // Fields are appended for every class the record casts to. A gear writes its gear values and
  // then, as a special model, its feature names and built flag.
  s << record->GetDataType() << " " << record->m_strName << ":";
  if (auto* g = dynamic_cast<const KVXGearData*>(record))
    s << g->m_dModule << " " << g->m_nTeeth << " " << g->m_dPressureAngle << " "
      << g->m_dBoreDiameter << " " << g->m_dFaceWidth << " " << g->m_dHelixAngle << " "
      << g->m_bRightHand << " " << g->m_dDedendumOffsetFactor << " " << g->m_dDedendumRadiusFactor
      << " " << g->m_dDedendumAngle << " " << g->m_dRackLength << " " << g->m_dRackHeight;
  if (auto* b = dynamic_cast<const KVXBevelGearData*>(record))
    s << b->m_dModule << " " << b->m_nTeeth << " " << b->m_nMatingTeeth << " " << b->m_dFaceWidth
      << " " << b->m_dPressureAngle << " " << b->m_dBoreDiameter << " " << b->m_bRightHand << " "
      << b->m_dHelixAngle;
  if (auto* c = dynamic_cast<const KVXCylInvoluteSplinesData*>(record))
    s << c->m_dFaceWidth << " " << c->m_dPressureAngle << " " << c->m_dModule << " " << c->m_nTeeth
      << " " << c->m_dLength << " " << c->m_dWallThickness;
  if (auto* c = dynamic_cast<const KVXConicalInvoluteSplineData*>(record))
    s << c->m_dPressureAngle << " " << c->m_dModule << " " << c->m_nTeeth << " " << c->m_dLength
      << " " << c->m_dConeDiameter << " " << c->m_dWallThickness;
  if (auto* p = dynamic_cast<const KVXSpringData*>(record))
    s << p->m_dWireDiameter << " " << p->m_dMeanDiameter << " " << p->m_dActiveCoils << " "
      << p->m_dExtraValue << " " << p->m_dFreeLength;
  if (auto* sp = dynamic_cast<const KVXSpecialModelData*>(record)) {
    s << " |";
    for (const std::string& n : sp->m_featureNames) s << " " << n;
    s << " built " << !sp->m_bBuildFailed;
  }
  return s.str();
}

std::vector<std::string> rootChildren(const std::string& windowsPath) {
  XMLParser p;
  EXPECT_TRUE(p.open(windowsPath.c_str()));
  std::vector<std::string> names;
  // Names of the root's child elements in document order; a file without a root gives an empty
  // list.
  for (TiXmlElement* e = p.root() ? p.root()->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
    names.push_back(e->Value());
  return names;
}

std::string printedSpecial(const std::string& windowsPath) {
  XMLParser p;
  EXPECT_TRUE(p.open(windowsPath.c_str()));
  // Printed text of the root's first child with text 1570, or an empty string when there is none,
  // so two files' sections can be compared byte for byte.
  TiXmlNode* s = p.root() ? p.root()->FirstChildElement(KVXResourceString(1570)) : nullptr;
  return s ? printed(s) : std::string();
}

struct DocCase {
  const char* file;
  int type;
};

// Lets gtest print the fixture name in messages instead of the raw bytes of the struct.
void PrintTo(const DocCase& c, std::ostream* os) { *os << c.file; }

class SpecialDocument : public ::testing::TestWithParam<DocCase> {};

}  // namespace

TEST_P(SpecialDocument, ReadWholeWrittenBackAndReadAgain) {
  const DocCase& c = GetParam();
  KVXXMLOperation first;
  ASSERT_TRUE(first.ReadXML(fixtureWindowsPath(c.file)));
  ASSERT_NE(first.m_pSpecialModel, nullptr);
  EXPECT_EQ(first.m_pSpecialModel->GetDataType(), c.type);
  // The record reads through the document's own parser.
  EXPECT_EQ(first.m_pSpecialModel->m_pParser, &first.m_parser);
  auto* special = dynamic_cast<KVXSpecialModelData*>(first.m_pSpecialModel);
  ASSERT_NE(special, nullptr);
  EXPECT_FALSE(special->m_bBuildFailed);
  // Reading a document leaves the parameter table empty; in the shown code only GetDataFromIni
  // fills it.
  EXPECT_TRUE(special->m_paramTable.empty());
  // Captured before writing, so the record read back can be compared as text.
  const std::string values = designValues(first.m_pSpecialModel);

  kvxtest::TempDir dir;
  const std::string path = windowsPath(dir, "written.xml");
  writeAndSave(first, path);
  // The special model comes after the feature table and before the feature list.
  EXPECT_EQ(rootChildren(path),
            (std::vector<std::string>{N(1555), "Source", "Version", "Type", "Time", N(1523), N(1401),
                                      N(1404), N(1570), N(1405)}));

  KVXXMLOperation second;
  ASSERT_TRUE(second.ReadXML(path));
  ASSERT_NE(second.m_pSpecialModel, nullptr);
  EXPECT_EQ(designValues(second.m_pSpecialModel), values);

  // Written once more, the section is the same to the byte.
  const std::string again = windowsPath(dir, "again.xml");
  writeAndSave(second, again);
  // The first file is written from the fixture and the second from its reread. Equal sections show
  // that a round trip settles after one write.
  EXPECT_EQ(printedSpecial(again), printedSpecial(path));

  // A copy of the document carries its own copy of the record.
  KVXXMLOperation copy(second);
  ASSERT_NE(copy.m_pSpecialModel, nullptr);
  // The copy holds a distinct record, bound to the copy's own parser rather than the original's.
  EXPECT_NE(copy.m_pSpecialModel, second.m_pSpecialModel);
  EXPECT_EQ(copy.m_pSpecialModel->m_pParser, &copy.m_parser);
  EXPECT_EQ(designValues(copy.m_pSpecialModel), values);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SpecialDocument,
    ::testing::Values(DocCase{"spur.xml", 20}, DocCase{"helical.xml", 19},
                      DocCase{"internal.xml", 21}, DocCase{"rack.xml", 22},
                      DocCase{"doublearc.xml", 23}, DocCase{"bevel_straight.xml", 24},
                      DocCase{"bevel_helical.xml", 25}, DocCase{"spline_cylindrical.xml", 34},
                      DocCase{"spline_conical.xml", 36}, DocCase{"spring_compression.xml", 39},
                      DocCase{"spring_extension.xml", 41}),
    [](const auto& info) {
      // Names each instance after its file up to the first dot, so "bevel_straight.xml" runs as
      // bevel_straight.
      std::string n = info.param.file;
      return n.substr(0, n.find('.'));
    });

TEST(SpecialModelSection, RecordClassByTypeText) {
  struct Case {
    unsigned text;
    int type;  // 0: no special model
  };
  // Texts 1581 and 1582 make type 24 like 1580, while 1412 and 1569 make no special model.
  const Case cases[] = {{1563, 19}, {1562, 20}, {1571, 21}, {1572, 22}, {1573, 23}, {1580, 24},
                        {1583, 25}, {1581, 24}, {1582, 24}, {1590, 28}, {1597, 35}, {1600, 36},
                        {1601, 37}, {1630, 38}, {1631, 39}, {1635, 40}, {1636, 41}, {1412, 0},
                        {1569, 0}};
  kvxtest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.text));
    const std::string section = el(1570, el(1425, "S") + el(1406, N(c.text)));
    // One ordinary record, "Cut" with type text 1413. It must read as a sweep cut whatever the
    // section makes.
    const std::string list = el(1405, el(1424, el(1425, "Cut") + el(1406, N(1413))));
    KVXXMLOperation doc;
    ASSERT_TRUE(doc.ReadXML(writeModel(dir, "m.xml", section + list)));
    if (c.type == 0) {
      EXPECT_EQ(doc.m_pSpecialModel, nullptr);
    } else {
      ASSERT_NE(doc.m_pSpecialModel, nullptr);
      EXPECT_EQ(doc.m_pSpecialModel->GetDataType(), c.type);
    }
    // The ordinary records are read all the same.
    ASSERT_EQ(doc.m_records.size(), 1u);
    EXPECT_EQ(doc.m_records[0]->GetDataType(), KVX_SWEEP_CUT);
  }
  // The arc gear texts make the bevel gear class, never the arc gear class.
  KVXXMLOperation arc;
  ASSERT_TRUE(arc.ReadXML(writeModel(dir, "arc.xml", el(1570, el(1406, N(1581))))));
  EXPECT_NE(dynamic_cast<KVXBevelGearData*>(arc.m_pSpecialModel), nullptr);

  // A section without a type text holds no special model.
  KVXXMLOperation untyped;
  ASSERT_TRUE(untyped.ReadXML(writeModel(dir, "untyped.xml", el(1570, el(1425, "S")))));
  EXPECT_EQ(untyped.m_pSpecialModel, nullptr);
}

TEST(SpecialModelSection, SecondExtensionSpringFormCompletesItsSweeps) {
  const std::string spring41 = el(1570, el(1406, N(1636)));
  const std::string spring40 = el(1570, el(1406, N(1635)));
  struct Case {
    std::string section, table;
    std::vector<std::vector<std::string>> expected;
  };
  // Completion happens only for type 41 with exactly one group of exactly two names, the first
  // being "Sweep1"; then Sweep2 to Sweep5 are appended. The other five cases stay as written.
  const std::vector<Case> cases = {
      {spring41, group({"Sweep1", "X"}), {{"Sweep1", "X", "Sweep2", "Sweep3", "Sweep4", "Sweep5"}}},
      {spring40, group({"Sweep1", "X"}), {{"Sweep1", "X"}}},
      {spring41, group({"Sweep1", "X"}) + group({"Y"}), {{"Sweep1", "X"}, {"Y"}}},
      {spring41, group({"Sweep1"}), {{"Sweep1"}}},
      {spring41, group({"Sweep1", "X", "Z"}), {{"Sweep1", "X", "Z"}}},
      {spring41, group({"X", "Sweep1"}), {{"X", "Sweep1"}}},
  };
  kvxtest::TempDir dir;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    KVXXMLOperation doc;
    ASSERT_TRUE(doc.ReadXML(writeModel(dir, "s.xml", cases[i].section, cases[i].table)));
    EXPECT_EQ(doc.m_featureTable, cases[i].expected);
  }

  // The fixture: read, written and read again, the group is completed once.
  KVXXMLOperation first;
  ASSERT_TRUE(first.ReadXML(fixtureWindowsPath("spring_extension.xml")));
  const std::vector<std::vector<std::string>> completed = {
      {"Sweep1", "Spring", "Sweep2", "Sweep3", "Sweep4", "Sweep5"}};
  // The fixture group already reads as six names. Written and read again it does not grow, so
  // completion is not repeated.
  EXPECT_EQ(first.m_featureTable, completed);
  const std::string path = windowsPath(dir, "spring.xml");
  writeAndSave(first, path);
  KVXXMLOperation second;
  ASSERT_TRUE(second.ReadXML(path));
  EXPECT_EQ(second.m_featureTable, completed);
}

TEST(SpecialModelSection, ReadingTwiceKeepsOneRecordAndAFailedBuildIsKept) {
  kvxtest::TempDir dir;
  // A spring whose length parameter is missing: read, kept, and marked.
  const std::string section =
      el(1570, el(1406, N(1631)) +
                   el(1401, el(1566, el(1615, "1") + el(1616, "10") + el(1617, "5")) +
                                el(1567, el(1618, "nowhere"))));
  const std::string path = writeModel(dir, "failed.xml", section);
  KVXXMLOperation doc;
  ASSERT_TRUE(doc.ReadXML(path));
  // Reading the same file twice still leaves a single special record, the one checked below.
  ASSERT_TRUE(doc.ReadXML(path));
  auto* spring = dynamic_cast<KVXSpringData*>(doc.m_pSpecialModel);
  ASSERT_NE(spring, nullptr);
  // The failed build keeps the record, with its flag set and no path helices.
  EXPECT_TRUE(spring->m_bBuildFailed);
  EXPECT_TRUE(spring->m_pathHelices.empty());

  // Written back, the file still names the parameter.
  const std::string written = windowsPath(dir, "written.xml");
  writeAndSave(doc, written);
  // The unresolved reference is written back as it was read.
  EXPECT_NE(printedSpecial(written).find("<" + N(1618) + ">nowhere</" + N(1618) + ">"),
            std::string::npos);
}
