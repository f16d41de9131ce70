// Golden round trips: each fixture's feature elements are read into records,
// written back (the same text as the fixture), and read again.
#include "modeler/featstore/tests/records_test_util.h"

#include <cstdlib>

using namespace featstore_test;

namespace {

// One fixture file and the data type expected of each of its feature elements, in file order.
struct Golden {
  const char* file;
  std::vector<KVXDataType> types;
};

// Prints only the file name, so a failing case is named by its fixture rather than by its bytes.
void PrintTo(const Golden& g, std::ostream* os) { *os << g.file; }

class RecordGolden : public testing::TestWithParam<Golden> {};

TEST_P(RecordGolden, ReadWriteReadGivesTheSameRecords) {
  const Golden& g = GetParam();
  XMLParser source;
  ASSERT_TRUE(source.open(fixturePath(g.file).c_str())) << g.file;
  // The features are the element children of the [1405] list.
  TiXmlNode* list = source.location(KVXResourceString(1405));
  ASSERT_NE(list, nullptr);

  size_t index = 0;
  // index counts features, and next() steps to the following feature element.
  for (TiXmlNode* element = list->FirstChildElement(); element; element = source.next(element), ++index) {
    SCOPED_TRACE(std::string(g.file) + " feature " + std::to_string(index));
    // Stops before indexing past types when the fixture holds more features than listed.
    ASSERT_LT(index, g.types.size());
    std::string typeText = source.getTextValue(source.location(element, KVXResourceString(1406)));
    // The colour flag follows the feature: it is set only when the element has a [1435] child.
    bool color = source.location(element, KVXResourceString(1435)) != nullptr;
    auto record = makeRecord(typeText, &source, color);
    ASSERT_NE(record, nullptr) << typeText;
    // ReadXML reads from the parser's current node, so the node must point at this feature first.
    source.SetCurNode(element);
    EXPECT_TRUE(record->ReadXML());
    EXPECT_EQ(record->GetDataType(), g.types[index]);

    // Written back: the fixture's own text.
    std::string written = writtenBy(*record);
    // printed gives the element as the fixture holds it, so writing must reproduce the fixture
    // text exactly.
    EXPECT_EQ(written, printed(element));

    // Read again from what was written: the same record.
    Writer w;
    // With the record pointed at the Writer's parser, WriteXML appends there. readLast then reads
    // that last element into a new record of the same kind.
    record->m_pParser = &w.parser;
    record->WriteXML();
    auto again = makeRecord(typeText, &w.parser, color);
    w.readLast(*again);
    EXPECT_EQ(again->m_strName, record->m_strName);
    EXPECT_EQ(again->GetDataType(), record->GetDataType());
    EXPECT_EQ(writtenBy(*again), written);
  }
  // Every listed type was matched, so the fixture has no fewer features than expected.
  EXPECT_EQ(index, g.types.size());
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RecordGolden,
    testing::Values(
        Golden{"extrude.xml", {KVX_EXTRUDE_BOSS, KVX_EXTRUDE_CUT, KVX_EXTRUDE_BOSS, KVX_EXTRUDE_VARIANT}},
        Golden{"revolve.xml", {KVX_REVOLVE_BOSS, KVX_REVOLVE_CUT}},
        Golden{"sweeploft.xml", {KVX_SWEEP_BOSS, KVX_SWEEP_CUT, KVX_LOFT_BOSS, KVX_LOFT_CUT}},
        Golden{"dress.xml", {KVX_FILLET, KVX_CHAMFER, KVX_SHELL, KVX_SHELL}},
        Golden{"pattern.xml",
               {KVX_CIRCULAR_PATTERN, KVX_CIRCULAR_PATTERN, KVX_LINEAR_PATTERN, KVX_LINEAR_PATTERN,
                KVX_MIRROR, KVX_MIRROR}},
        Golden{"movecopy.xml", {KVX_MOVE_COPY, KVX_MOVE_COPY, KVX_MOVE_COPY, KVX_MOVE_COPY}},
        Golden{"wraprib.xml", {KVX_WRAP, KVX_WRAP, KVX_RIB}}),
    [](const testing::TestParamInfo<Golden>& info) {
      // Test names are the file name up to its first dot: "extrude.xml" gives extrude.
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

// What the fixtures hold, field by field, for the cases that matter most.
TEST(RecordGoldenFields, FixturesReadAsIntended) {
  XMLParser p;
  ASSERT_TRUE(p.open(fixturePath("extrude.xml").c_str())) << fixturePath("extrude.xml");
  TiXmlNode* list = p.location(KVXResourceString(1405));
  std::vector<std::unique_ptr<KVXExtrudeData>> ex;
  for (TiXmlNode* e = list->FirstChildElement(); e; e = p.next(e)) {
    // Each extrude feature is read directly, with the colour flag set when [1435] is present.
    ex.push_back(std::make_unique<KVXExtrudeData>(&p, p.location(e, KVXResourceString(1435)) != nullptr));
    p.SetCurNode(e);
    ex.back()->ReadXML();
  }
  ASSERT_EQ(ex.size(), 4u);
  // Blind and up-to-point, with the colour.
  ASSERT_EQ(ex[0]->m_vecDirData.size(), 2u);
  EXPECT_EQ(ex[0]->m_vecDirData[0].m_nEndType, 0);
  // End type 0 holds a double and end type 2 a KVXPoint; end type 1 holds nothing.
  EXPECT_DOUBLE_EQ(*static_cast<double*>(ex[0]->m_vecDirData[0].m_pEndValue), 12.5);
  EXPECT_EQ(ex[0]->m_vecDirData[1].m_nEndType, 2);
  expectSame(*static_cast<KVXPoint*>(ex[0]->m_vecDirData[1].m_pEndValue), KVXPoint(1, 2, -3));
  expectSame(ex[0]->m_color, KVXColor(200, 100, 50));
  EXPECT_TRUE(ex[0]->m_bOption1443);
  // Through all and mid plane, from a point, cut.
  EXPECT_EQ(ex[1]->m_nFromEntity, 1);
  expectSame(ex[1]->m_ptFrom, KVXPoint(0, 0, 5));
  EXPECT_EQ(ex[1]->m_vecDirData[0].m_nEndType, 1);
  EXPECT_EQ(ex[1]->m_vecDirData[0].m_pEndValue, nullptr);
  EXPECT_EQ(ex[1]->m_vecDirData[1].m_nEndType, 3);
  EXPECT_TRUE(ex[1]->m_bOption1442);
  // Up to a face and up to a plane.
  EXPECT_EQ(ex[2]->m_vecDirData[0].m_nEndType, 4);
  EXPECT_EQ(ex[2]->m_vecDirData[0].m_nEndSubType, 0);
  EXPECT_TRUE(static_cast<KVXFace*>(ex[2]->m_vecDirData[0].m_pEndValue)->m_bFlag);
  EXPECT_EQ(ex[2]->m_vecDirData[1].m_nEndSubType, 1);
  expectSame(*static_cast<KVXPlane*>(ex[2]->m_vecDirData[1].m_pEndValue),
             KVXPlane{KVXPoint(-5, 0, 0), KVXVector(1, 0, 0)});
  expectSame(ex[2]->m_vecContours, {sampleContour()});
  // One direction only.
  EXPECT_EQ(ex[3]->m_vecDirData.size(), 1u);
  EXPECT_FALSE(ex[3]->m_bBothDirections);
}

}  // namespace
