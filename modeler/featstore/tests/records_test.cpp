/*
 * Unit tests for the feature records: the table from type numbers to text ids, the constructors
 * and copies of each record kind, reading from feature elements built as text, and writing back
 * through a Writer. Elements are put together with el and N from resource numbers. ReadFrom parses
 * a text and reads it into a record, Writer supplies a parser whose last written element the
 * checks inspect, and writtenBy turns a record into text for comparison. missingCases gives one
 * preset record per kind. The presets are reused to show that absent elements leave fields alone
 * and that copies and assignments are deep.
 */
#include <functional>

#include "tests/support/testsupport.h"
#include "modeler/featstore/tests/records_test_util.h"

using namespace featstore_test;

namespace {

// Two segments, out to (40,0,0) and back, enough to give a record one non-empty contour.
KVXContour rect() {
  KVXContour c;
  c.AddLine(KVXLine(KVXPoint(0, 0, 0), KVXPoint(40, 0, 0)));
  c.AddLine(KVXLine(KVXPoint(40, 0, 0), KVXPoint(0, 0, 0)));
  return c;
}

// A feature head: the [1425] name element and, unless typeId is 0, a [1406] element whose text is
// N(typeId). A typeId of 0 gives a head with no type text.
std::string head(unsigned typeId, const std::string& name = "F") {
  return el(1425, name) + (typeId ? el(1406, N(typeId)) : std::string());
}

std::string feature(const std::string& content) { return el(1424, content); }

// Counts only element children; a null node counts as 0.
int childCount(TiXmlNode* node) {
  int n = 0;
  for (TiXmlNode* c = node ? node->FirstChildElement() : nullptr; c; c = c->NextSiblingElement()) ++n;
  return n;
}

// Element names of the node's children in document order; a null node gives an empty list.
std::vector<std::string> childNames(TiXmlNode* node) {
  std::vector<std::string> names;
  for (TiXmlNode* c = node ? node->FirstChildElement() : nullptr; c; c = c->NextSiblingElement())
    names.push_back(c->Value());
  return names;
}

}  // namespace

// ---- base, data types, constructors ----

TEST(KVXDataType, TypeTextsOfEveryKind) {
  // Type numbers 1 to 41 each map to a text id. The ids are not contiguous: 15 maps to 1421 but 16
  // maps to 1525.
  const std::pair<int, unsigned> table[] = {
      {1, 1407},  {2, 1408},  {3, 1409},  {4, 1410},  {5, 1411},  {6, 1412},  {7, 1413},
      {8, 1414},  {9, 1415},  {10, 1416}, {11, 1417}, {12, 1418}, {13, 1419}, {14, 1420},
      {15, 1421}, {16, 1525}, {17, 1526}, {18, 1552}, {19, 1563}, {20, 1562}, {21, 1571},
      {22, 1572}, {23, 1573}, {24, 1580}, {25, 1583}, {26, 1582}, {27, 1581}, {28, 1590},
      {29, 1591}, {30, 1592}, {31, 1593}, {32, 1594}, {33, 1595}, {34, 1596}, {35, 1597},
      {36, 1600}, {37, 1601}, {38, 1630}, {39, 1631}, {40, 1635}, {41, 1636}};
  for (auto [type, id] : table) EXPECT_EQ(KVXDataTypeTextId(type), id) << type;
  // Numbers outside 1..41, here 0 and 42, map to 0.
  EXPECT_EQ(KVXDataTypeTextId(0), 0u);
  EXPECT_EQ(KVXDataTypeTextId(42), 0u);
  EXPECT_TRUE(KVXIsOrdinaryDataType(18));
  EXPECT_FALSE(KVXIsOrdinaryDataType(19));
}

TEST(KVXBaseData, ConstructorsCopiesAndSlots) {
  // The plain base has type 0, and its ReadXML and WriteXML report success with no parser, unlike
  // the extrude record's below.
  KVXBaseData base;
  EXPECT_EQ(base.GetDataType(), 0);
  EXPECT_TRUE(base.ReadXML());
  EXPECT_TRUE(base.WriteXML());
  XMLParser parser;
  KVXBaseData flagged(&parser, true, true);
  flagged.m_strName = "N";
  flagged.m_color = KVXColor(1, 2, 3);
  flagged.m_color2 = KVXColor(4, 5, 6);
  // The copy holds the same parser pointer and carries both flags and the second colour.
  KVXBaseData copy(flagged);
  EXPECT_EQ(copy.m_pParser, &parser);
  EXPECT_TRUE(copy.m_bFlag);
  EXPECT_TRUE(copy.m_bColor);
  expectSame(copy.m_color2, KVXColor(4, 5, 6));
  kvxtest::AssignToItself(copy);
  EXPECT_EQ(copy.m_strName, "N");
  // A thicken record reports type 1, the same number as an extrude.
  EXPECT_EQ(KVXThickenData().GetDataType(), 1);
}

TEST(Records, DataTypeAfterConstruction) {
  XMLParser p;
  struct Case {
    std::function<KVXBaseData*(XMLParser*)> make;
    int type;
  } cases[] = {
      {[](XMLParser* x) { return x ? new KVXExtrudeData(x, true) : new KVXExtrudeData(); }, 1},
      {[](XMLParser* x) { return x ? new KVXRevolveData(x, true) : new KVXRevolveData(); }, 4},
      {[](XMLParser* x) { return x ? new KVXSweepData(x, true) : new KVXSweepData(); }, 6},
      {[](XMLParser* x) { return x ? new KVXLoftData(x, true) : new KVXLoftData(); }, 8},
      {[](XMLParser* x) { return x ? new KVXFilletData(x, true) : new KVXFilletData(); }, 10},
      {[](XMLParser* x) { return x ? new KVXChamferData(x, true) : new KVXChamferData(); }, 11},
      {[](XMLParser* x) { return x ? new KVXCirPatternData(x, true) : new KVXCirPatternData(); }, 12},
      {[](XMLParser* x) { return x ? new KVXLPatternData(x, true) : new KVXLPatternData(); }, 13},
      {[](XMLParser* x) { return x ? new KVXMirrorData(x, true) : new KVXMirrorData(); }, 14},
      {[](XMLParser* x) { return x ? new KVXShellData(x, true) : new KVXShellData(); }, 15},
      {[](XMLParser* x) { return x ? new KVXMoveCopyData(x, true) : new KVXMoveCopyData(); }, 0},
      {[](XMLParser* x) { return x ? new KVXWrapData(x, true) : new KVXWrapData(); }, 17},
      {[](XMLParser* x) { return x ? new KVXRibData(x, true) : new KVXRibData(); }, 18},
      {[](XMLParser* x) { return x ? new KVXThickenData(x) : new KVXThickenData(); }, 1},
  };
  for (const Case& c : cases) {
    // Each kind is made both with and without a parser; move/copy reports 0 until a read sets its
    // type.
    std::unique_ptr<KVXBaseData> plain(c.make(nullptr)), withParser(c.make(&p));
    EXPECT_EQ(plain->GetDataType(), c.type);
    EXPECT_EQ(withParser->GetDataType(), c.type);
    EXPECT_EQ(withParser->m_pParser, &p);
    EXPECT_FALSE(plain->m_bColor);
    EXPECT_FALSE(withParser->m_bFlag);
    // Both constructors give the same defaults: the records write the same.
    withParser->m_bColor = false;
    // With m_bColor cleared, neither record writes a colour element, so any other difference in
    // defaults shows in the text.
    EXPECT_EQ(writtenBy(*plain), writtenBy(*withParser)) << c.type;
  }
}

TEST(Records, ColourIsReadOnlyWithTheFlagAndAMissingOneStaysUnset) {
  std::string withColour = feature(head(1416) + "<" + N(1435) + ">" +
                                   el(1502, el(1503, "1") + el(1504, "2") + el(1505, "3")) +
                                   "</" + N(1435) + ">");
  // With the flag set, the [1502] block under [1435] gives the colour 1,2,3. Without the flag, the
  // same text leaves the colour invalid.
  ReadFrom<KVXFilletData> flagged(withColour, true);
  expectSame(flagged.record.m_color, KVXColor(1, 2, 3));
  ReadFrom<KVXFilletData> unflagged(withColour, false);
  EXPECT_FALSE(unflagged.record.m_color.IsValid());
  // A missing [1435] is not an error: ReadXML succeeds and the colour stays invalid.
  ReadFrom<KVXFilletData> missing(feature(head(1416)), true);
  EXPECT_TRUE(missing.record.ReadXML());
  EXPECT_FALSE(missing.record.m_color.IsValid());
  // Written last, in feature-colour mode.
  flagged.record.m_color = KVXColor(7, 8, 9);
  Writer w;
  flagged.record.m_pParser = &w.parser;
  flagged.record.WriteXML();
  // The colour element is the last child written, and it holds its [1502] block.
  EXPECT_EQ(childNames(w.last()).back(), N(1435));
  EXPECT_NE(w.parser.location(w.last(), (N(1435) + "/" + N(1502)).c_str()), nullptr);
}

TEST(Records, NullParserOrNodeFailsQuietly) {
  KVXExtrudeData e;
  // With no parser, both calls fail.
  EXPECT_FALSE(e.ReadXML());
  EXPECT_FALSE(e.WriteXML());
  XMLParser p;
  KVXMoveCopyData m(&p, false);
  EXPECT_FALSE(m.ReadXML());  // no current node
  EXPECT_FALSE(m.WriteXML());
}

// ---- missing elements leave fields unchanged, for every record kind ----

namespace {

// typeId is the type text put into the head element; preset returns a new record that the caller
// owns.
struct MissingCase {
  const char* kind;
  unsigned typeId;
  std::function<KVXBaseData*()> preset;  // a record with non-default values in every field
};

std::vector<MissingCase> missingCases() {
  return {
      {"extrude", 1407,
       [] {
         auto* r = new KVXExtrudeData();
         r->m_vecContours = {rect()};
         r->m_nFromEntity = 1;
         r->m_ptFrom = KVXPoint(1, 2, 3);
         ExtrudeDirData d;
         d.m_nEndType = 0;
         // End type 0 holds a heap double that the record owns.
         d.m_pEndValue = new double(3);
         r->m_vecDirData = {d};
         r->m_bOption1443 = true;
         return r;
       }},
      {"revolve", 1410,
       [] {
         auto* r = new KVXRevolveData();
         r->m_vecContours = {rect()};
         r->m_nRevolveType = 2;
         r->m_vecAxisDir = KVXVector(0, 1, 0);
         r->m_ptAxis = KVXPoint(1, 1, 1);
         r->m_dAngle1 = 0.5;
         r->m_dAngle2 = 0.25;
         r->m_bOption1443 = true;
         r->m_bReverseDir = true;
         return r;
       }},
      {"sweep", 1412,
       [] {
         auto* r = new KVXSweepData();
         r->m_vecProfile = {rect()};
         r->m_vecPath = {rect()};
         r->m_bOption1443 = true;
         return r;
       }},
      {"helical sweep", 1412,
       [] {
         auto* r = new KVXSweepData();
         r->m_bHelixPath = true;
         r->m_helixPath = sampleHelix();
         return r;
       }},
      {"loft", 1414,
       [] {
         auto* r = new KVXLoftData();
         r->m_vecSections = {rect()};
         r->m_vecGuides = {rect()};
         r->m_bOption1443 = true;
         return r;
       }},
      {"fillet", 1416,
       [] {
         auto* r = new KVXFilletData();
         r->m_vecContours = {rect()};
         r->m_nOption1452 = 5;
         r->m_dRadius = 2;
         r->m_bOption1530 = true;  // a missing [1530] reads as true
         r->m_bOption1454 = true;
         return r;
       }},
      {"chamfer", 1417,
       [] {
         auto* r = new KVXChamferData();
         r->m_vecContours = {rect()};
         r->m_vecEdgeFlags = {{true}};
         r->m_nChamferType = 2;  // a missing [1431] reads as 2
         r->m_dValue1 = 1;
         r->m_dValue2 = 2;
         r->m_bOption1530 = true;
         return r;
       }},
      {"shell", 1421,
       [] {
         auto* r = new KVXShellData();
         KVXFace f;
         f.m_contours = {rect()};
         r->m_vecFaces = {f};
         r->m_strFaceText = "kept";
         r->m_dThickness = 3;
         r->m_bOption1444 = true;
         return r;
       }},
      {"circular pattern", 1418,
       [] {
         auto* r = new KVXCirPatternData();
         r->m_vecFeatureNames = {"A"};
         r->m_vecAxisDir = KVXVector(0, 0, 1);
         r->m_ptAxis = KVXPoint(1, 0, 0);
         r->m_nCount = 4;
         r->m_bEqualSpacing = false;
         r->m_dAngle = 1;
         r->m_bOption1440 = true;
         r->m_bOption1443 = false;
         return r;
       }},
      {"linear pattern", 1419,
       [] {
         auto* r = new KVXLPatternData();
         r->m_nNameLayout = 0;
         r->m_vecNameGroups = {{"A", "B"}};
         KVXLPatternDir d;
         d.m_nCount = 3;
         d.m_dSpacing = 2;
         r->m_vecDirections = {d};
         r->m_bOption1463 = true;
         r->m_nOption1462 = 4;
         r->m_bOption1466 = true;
         r->m_bOption1440 = false;
         r->m_bOption1443 = false;
         return r;
       }},
      {"mirror", 1420,
       [] {
         auto* r = new KVXMirrorData();
         r->m_vecFeatureNames = {"A"};
         r->m_planeMirror = KVXPlane{KVXPoint(1, 2, 3), KVXVector(0, 0, 1)};
         r->m_bOption1466 = true;
         r->m_bOption1440 = false;
         r->m_bOption1443 = false;
         return r;
       }},
      {"move/copy", 1525,
       [] {
         auto* r = new KVXMoveCopyData();
         // Reading a [1525] head sets the data type to KVX_MOVE_COPY, so the preset must hold it
         // already for the before and after texts to match.
         r->m_nDataType = KVX_MOVE_COPY;
         r->m_nMoveType = 2;
         r->m_nParamType = 2;
         r->m_pTranslate = new KVXTranslateParam{5, KVXVector(1, 0, 0)};
         r->m_vecNameGroups = {{"A"}};
         r->m_bOption1531 = true;
         r->m_nOption1532 = 2;
         return r;
       }},
      {"wrap", 1526,
       [] {
         auto* r = new KVXWrapData();
         r->m_vecContours = {rect()};
         r->m_vecDir = KVXVector(0, 0, 1);
         r->m_dLength = 2;
         r->m_nWrapType = 1;  // a missing kind text reads as 1
         return r;
       }},
      {"rib", 1552,
       [] {
         auto* r = new KVXRibData();
         r->m_face.m_contours = {rect()};
         r->m_vecDir = KVXVector(0, 1, 0);
         return r;
       }},
  };
}

}  // namespace

TEST(Records, MissingElementsLeaveEveryFieldUnchanged) {
  for (const MissingCase& c : missingCases()) {
    SCOPED_TRACE(c.kind);
    XMLParser p;
    // The element holds only the name and the type text, so every other element is missing.
    parse(p, feature(head(c.typeId, "Only")));
    p.SetCurNode(p.root());
    std::unique_ptr<KVXBaseData> record(c.preset());
    // The name must equal the head's, because the read takes the name from [1425].
    record->m_strName = "Only";
    std::string before = writtenBy(*record);
    record->m_pParser = &p;
    EXPECT_TRUE(record->ReadXML());
    // Any field the read changed would alter the written text.
    EXPECT_EQ(writtenBy(*record), before);
  }
}

TEST(Records, MissingElementsWithTheirOwnDefaults) {
  ReadFrom<KVXFilletData> fillet(feature(head(1416)));
  EXPECT_TRUE(fillet.record.m_bOption1530);
  ReadFrom<KVXChamferData> chamfer(feature(head(1417)));
  EXPECT_TRUE(chamfer.record.m_bOption1530);
  EXPECT_EQ(chamfer.record.m_nChamferType, 2);
  KVXWrapData wrap;
  // Starting from 0 makes the read's default of 1 visible.
  wrap.m_nWrapType = 0;
  XMLParser p;
  // head(0) gives no type text, yet the record reports type 17 afterwards.
  parse(p, feature(head(0)));
  p.SetCurNode(p.root());
  wrap.m_pParser = &p;
  wrap.ReadXML();
  EXPECT_EQ(wrap.m_nWrapType, 1);
  EXPECT_EQ(wrap.GetDataType(), 17);
}

// ---- extrude ----

TEST(KVXExtrudeData, BothDirectionsFlagDecidesTheSecondDirection) {
  // Builds an extrude whose first direction [1444] has a [1475] condition holding [1446] 5. Next
  // comes the optional flag, then the second direction [1445], followed by an element of another
  // name holding [1448] 1.
  auto block = [](const std::string& both) {
    std::string first = el(1444, "<X>0</X><Y>0</Y><Z>1</Z>") + el(1475, el(1446, "5"));
    std::string second = el(1445, "<X>0</X><Y>0</Y><Z>-1</Z>") + "<Other>" + el(1448, "1") + "</Other>";
    return feature(head(1407) + el(1430, el(1425, "") + el(1401, first + both + second)));
  };
  // Without a [1441] element, or with it set to 0, only the first direction is read.
  ReadFrom<KVXExtrudeData> none(block(""));
  ASSERT_EQ(none.record.m_vecDirData.size(), 1u);
  ReadFrom<KVXExtrudeData> off(block(el(1441, "0")));
  EXPECT_EQ(off.record.m_vecDirData.size(), 1u);
  ReadFrom<KVXExtrudeData> on(block(el(1441, "1")));
  ASSERT_EQ(on.record.m_vecDirData.size(), 2u);
  // The condition is the element after the direction, whatever its name.
  EXPECT_EQ(on.record.m_vecDirData[1].m_nEndType, 1);
  EXPECT_DOUBLE_EQ(on.record.m_vecDirData[1].m_vecDir.m_z, -1);
  EXPECT_DOUBLE_EQ(*static_cast<double*>(on.record.m_vecDirData[0].m_pEndValue), 5);

  // Reading the same element again appends a second time.
  on.record.ReadXML();
  // ReadXML appends to m_vecDirData without clearing it, so a second read of two directions gives
  // 2 + 2 = 4.
  EXPECT_EQ(on.record.m_vecDirData.size(), 4u);
}

TEST(KVXExtrudeData, EndConditionForms) {
  Writer w;
  KVXExtrudeData r(&w.parser, false);
  ExtrudeDirData through;
  through.m_nEndType = 1;
  ExtrudeDirData plane;
  plane.m_nEndType = 4;
  plane.m_nEndSubType = 1;
  plane.m_pEndValue = new KVXPlane{KVXPoint(0, 0, 9), KVXVector(0, 0, 1)};
  r.m_vecDirData = {through, plane};
  r.m_bBothDirections = true;
  // Two directions with m_bBothDirections set: the first of end type 1, the second of end type 4
  // and subtype 1, holding a plane.
  r.WriteXML();
  TiXmlNode* block = w.parser.location(w.last(), (N(1430) + "/" + N(1401)).c_str());
  // End type 1 writes [1448] 1 inside its [1475]; the plane is written at
  // [1511]/[1528]/[1465]/[1493].
  EXPECT_STREQ(w.parser.getTextValue(w.parser.location(block, (N(1475) + "/" + N(1448)).c_str())), "1");
  EXPECT_NE(w.parser.location(block, (N(1511) + "/" + N(1528) + "/" + N(1465) + "/" + N(1493)).c_str()),
            nullptr);
  // Data type 1 writes [1443], never [1442]; data type 2 the other way round.
  EXPECT_NE(w.parser.location(block, N(1443).c_str()), nullptr);
  EXPECT_EQ(w.parser.location(block, N(1442).c_str()), nullptr);
  // Each WriteXML appends a new element, so block is fetched again from w.last().
  r.m_nDataType = KVX_EXTRUDE_CUT;
  r.WriteXML();
  block = w.parser.location(w.last(), (N(1430) + "/" + N(1401)).c_str());
  EXPECT_NE(w.parser.location(block, N(1442).c_str()), nullptr);
  EXPECT_EQ(w.parser.location(block, N(1443).c_str()), nullptr);
  // Another data type writes no type text.
  r.m_nDataType = KVX_RIB;
  r.WriteXML();
  EXPECT_EQ(w.parser.location(w.last(), N(1406).c_str()), nullptr);

  // An unknown end-condition name leaves kind 2 with no point; such a
  // direction writes an empty condition and copies without a held value.
  ReadFrom<KVXExtrudeData> odd(feature(
      head(1407) + el(1430, el(1425, "") + el(1401, el(1444, "") + el(1475, "<Unknown/>")))));
  ASSERT_EQ(odd.record.m_vecDirData.size(), 1u);
  EXPECT_EQ(odd.record.m_vecDirData[0].m_nEndType, 2);
  EXPECT_EQ(odd.record.m_vecDirData[0].m_pEndValue, nullptr);
  KVXExtrudeData copy(odd.record);
  EXPECT_EQ(copy.m_vecDirData.size(), 1u);
  EXPECT_EQ(copy.m_vecDirData[0].m_pEndValue, nullptr);
  EXPECT_NE(writtenBy(copy).find("<" + N(1475) + " />"), std::string::npos);
}

TEST(KVXExtrudeData, CopiesOwnTheirHeldObjects) {
  auto source = std::make_unique<KVXExtrudeData>();
  ExtrudeDirData blind, point, face, plane, through;
  blind.m_nEndType = 0;
  blind.m_pEndValue = new double(4);
  point.m_nEndType = 2;
  point.m_pEndValue = new KVXPoint(1, 2, 3);
  face.m_nEndType = 4;
  face.m_pEndValue = new KVXFace{{rect()}, true};
  plane.m_nEndType = 4;
  plane.m_nEndSubType = 1;
  plane.m_pEndValue = new KVXPlane{KVXPoint(0, 0, 1), KVXVector(0, 0, 1)};
  through.m_nEndType = 1;
  source->m_vecDirData = {blind, point, face, plane, through};

  KVXExtrudeData copy(*source);
  KVXExtrudeData assigned;
  assigned.m_vecDirData = {ExtrudeDirData{KVXVector(), 0, 0, new double(1)}};  // released by the assignment
  assigned = *source;
  kvxtest::AssignToItself(assigned);
  std::string expected = writtenBy(*source);
  // The source is destroyed before the checks, so a copy that shared its held objects would point
  // at released memory here.
  source.reset();
  for (KVXExtrudeData* r : {&copy, &assigned}) {
    ASSERT_EQ(r->m_vecDirData.size(), 5u);
    EXPECT_DOUBLE_EQ(*static_cast<double*>(r->m_vecDirData[0].m_pEndValue), 4);
    expectSame(*static_cast<KVXPoint*>(r->m_vecDirData[1].m_pEndValue), KVXPoint(1, 2, 3));
    EXPECT_EQ(static_cast<KVXFace*>(r->m_vecDirData[2].m_pEndValue)->m_contours.size(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<KVXPlane*>(r->m_vecDirData[3].m_pEndValue)->m_ptOrigin.m_z, 1);
    EXPECT_EQ(r->m_vecDirData[4].m_pEndValue, nullptr);
    EXPECT_EQ(writtenBy(*r), expected);
  }
  // The copy and the assigned record hold separate objects, not one shared object.
  EXPECT_NE(copy.m_vecDirData[0].m_pEndValue, assigned.m_vecDirData[0].m_pEndValue);
}

TEST(KVXExtrudeData, LengthsFollowTheReadersUnit) {
  // A file that keeps metres: read in unit 0 the record holds millimetres; in
  // unit 1 (the model document's and the parameter interface's unit) it holds
  // the file's numbers as they are.
  std::string xml = feature(head(1407) + el(1430, el(1401, el(1451, "<X>0.001</X><Y>0</Y><Z>0</Z>") +
                                                        el(1444, "<X>0</X><Y>0</Y><Z>0.001</Z>") +
                                                        el(1475, el(1446, "0.025")))));
  ReadFrom<KVXExtrudeData> metres(xml, false, KVXDataUnit_Meter);
  ReadFrom<KVXExtrudeData> asWritten(xml, false, KVXDataUnit_Millimeter);
  // Worked example: 0.025 read in metres becomes 25, and 0.001 becomes 1; the direction's 0.001
  // scales the same way.
  EXPECT_NEAR(*static_cast<double*>(metres.record.m_vecDirData.at(0).m_pEndValue), 25, kTol);
  EXPECT_NEAR(metres.record.m_ptFrom.m_x, 1, kTol);
  EXPECT_NEAR(metres.record.m_vecDirData[0].m_vecDir.m_z, 1, kTol);  // directions scale too
  EXPECT_NEAR(*static_cast<double*>(asWritten.record.m_vecDirData.at(0).m_pEndValue), 0.025, kTol);
  EXPECT_NEAR(asWritten.record.m_ptFrom.m_x, 0.001, kTol);
  // Written back in its unit, each gives the file's numbers again.
  Writer w(KVXDataUnit_Meter);
  metres.record.m_pParser = &w.parser;
  metres.record.WriteXML();
  // 25 written in metres gives 0.025, printed with eleven decimals.
  EXPECT_STREQ(w.parser.getTextValue(w.parser.location(
                   w.last(), (N(1430) + "/" + N(1401) + "/" + N(1475) + "/" + N(1446)).c_str())),
               "0.02500000000");
}

// ---- revolve ----

TEST(KVXRevolveData, KindTextsAnglesAndUnits) {
  // With a metre writer, the axis point's 50 is written as 0.05, while the angle 1.5 is written
  // unscaled.
  Writer w(KVXDataUnit_Meter);
  KVXRevolveData r(&w.parser, false);
  r.m_nRevolveType = 1;
  r.m_ptAxis = KVXPoint(0, 50, 0);
  r.m_dAngle1 = 1.5;
  r.m_dAngle2 = 0.5;
  r.m_nDataType = KVX_REVOLVE_CUT;
  EXPECT_TRUE(r.SetReverseDir(true));
  r.WriteXML();
  TiXmlNode* block = w.parser.location(w.last(), (N(1430) + "/" + N(1401)).c_str());
  // Revolve type 1 writes the text N(1449) under [1508].
  EXPECT_EQ(std::string(w.parser.getTextValue(w.parser.location(block, N(1508).c_str()))), N(1449));
  EXPECT_STREQ(w.parser.getTextValue(w.parser.location(block, N(1467).c_str())), "1.50000000000");
  EXPECT_STREQ(w.parser.getTextValue(w.parser.location(block, (N(1436) + "/" + N(1493) + "/Y").c_str())),
               "0.05000000000");
  // SetReverseDir(true) writes [1469] as 1.
  EXPECT_STREQ(w.parser.getTextValue(w.parser.location(block, N(1469).c_str())), "1");
  EXPECT_EQ(w.parser.location(block, N(1443).c_str()), nullptr);  // type 5 has no [1443]

  // The second angle is the element after the first, whatever its name.
  ReadFrom<KVXRevolveData> byPosition(
      feature(head(1411) + el(1430, el(1401, el(1508, N(1510)) + el(1467, "0.5") + "<Later>0.75</Later>" +
                                                 el(1443, "1")))));
  // Head [1411] gives type 5, and the [1508] text N(1510) gives revolve type 2.
  EXPECT_EQ(byPosition.record.GetDataType(), 5);
  EXPECT_EQ(byPosition.record.m_nRevolveType, 2);
  EXPECT_DOUBLE_EQ(byPosition.record.m_dAngle2, 0.75);
  // [1443] is present with the text 1, but a type 5 record does not read it, matching the write
  // above.
  EXPECT_FALSE(byPosition.record.m_bOption1443);
  ReadFrom<KVXRevolveData> unknownKind(feature(head(1410) + el(1430, el(1401, el(1508, "Sideways")))));
  // An unknown [1508] text gives revolve type 0.
  EXPECT_EQ(unknownKind.record.m_nRevolveType, 0);
}

// ---- sweep and loft ----

TEST(KVXSweepLoft, PathAndGuidesByPosition) {
  Writer w;
  KVXSweepData helical(&w.parser, false);
  helical.m_vecProfile = {rect()};
  helical.m_bHelixPath = true;
  helical.m_helixPath = sampleHelix();
  helical.m_vecPath = {rect()};  // not written with a helix path
  // With m_bHelixPath set, [1473] holds only the [1474] helix, and m_vecPath is left out.
  helical.WriteXML();
  TiXmlNode* path = w.parser.location(w.last(), (N(1426) + "/" + N(1473)).c_str());
  EXPECT_EQ(childNames(path), std::vector<std::string>{N(1474)});
  KVXSweepData back(&w.parser, false);
  w.readLast(back);
  EXPECT_TRUE(back.m_bHelixPath);
  EXPECT_TRUE(back.m_vecPath.empty());
  // The helix round trips, and the path stays empty.
  expectSame(back.m_helixPath, sampleHelix());

  // A path element without a helix: every child is a path contour.
  std::string contours = el(1428, "") + el(1428, "");
  // After the profile, each child of the second element under [1426] is a path contour, whatever
  // that element's name: two [1428] children give two contours.
  ReadFrom<KVXSweepData> plain(
      feature(head(1413) + el(1426, el(1455, el(1428, "")) + "<Path2>" + contours + "</Path2>")));
  EXPECT_FALSE(plain.record.m_bHelixPath);
  EXPECT_EQ(plain.record.m_vecPath.size(), 2u);
  // Head [1413] gives type 7.
  EXPECT_EQ(plain.record.GetDataType(), 7);

  KVXLoftData loft(&w.parser, false);
  loft.m_vecSections = {rect(), rect()};
  // With no guides, the loft still writes an empty [1456] container, which reads back as no
  // guides.
  loft.WriteXML();
  TiXmlNode* guides = w.parser.location(w.last(), (N(1426) + "/" + N(1456)).c_str());
  ASSERT_NE(guides, nullptr);
  EXPECT_EQ(childCount(guides), 0);
  KVXLoftData loftBack(&w.parser, false);
  w.readLast(loftBack);
  EXPECT_EQ(loftBack.m_vecSections.size(), 2u);
  EXPECT_TRUE(loftBack.m_vecGuides.empty());
}

// ---- fillet, chamfer, shell ----

TEST(KVXDressRecords, TypeTextsFlagsAndFaces) {
  KVXFilletData fillet;
  fillet.m_nDataType = KVX_SHELL;  // still writes its own type text
  // Fillet and chamfer write their own type text even when m_nDataType is another type or none.
  EXPECT_NE(writtenBy(fillet).find(el(1406, N(1416))), std::string::npos);
  KVXChamferData chamfer;
  chamfer.m_nDataType = KVX_DATA_NONE;
  EXPECT_NE(writtenBy(chamfer).find(el(1406, N(1417))), std::string::npos);

  // [1427] holds one [1428] per contour, and each [1429] inside it is one flag. So 1, 0, 1 gives
  // true, false, true, and an empty [1428] gives an empty list.
  std::string flags = el(1427, el(1428, el(1429, "1") + el(1429, "0") + el(1429, "1")) + el(1428, ""));
  ReadFrom<KVXChamferData> c(
      feature(head(1417) + flags + el(1430, el(1425, "") + el(1401, el(1431, "3")))));
  ASSERT_EQ(c.record.m_vecEdgeFlags.size(), 2u);
  EXPECT_EQ(c.record.m_vecEdgeFlags[0], (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(c.record.m_vecEdgeFlags[1].empty());
  EXPECT_EQ(c.record.m_nChamferType, 2);

  // A shell without faces writes only its face text; with faces, no text.
  Writer w;
  KVXShellData text(&w.parser, false);
  text.WriteXML();
  EXPECT_EQ(childNames(w.parser.location(w.last(), N(1426).c_str())), std::vector<std::string>{N(1470)});
  KVXShellData faces(&w.parser, false);
  faces.m_strFaceText = "ignored";
  faces.m_vecFaces = {KVXFace{{rect()}, true}, KVXFace{{}, false}};
  // Each face writes one [1471], including the empty face, and the face text is left out.
  faces.WriteXML();
  EXPECT_EQ(childNames(w.parser.location(w.last(), N(1426).c_str())),
            (std::vector<std::string>{N(1471), N(1471)}));
  faces.m_nDataType = KVX_DATA_NONE;
  // Unlike a fillet, a shell with no data type writes no type text.
  EXPECT_EQ(writtenBy(faces).find(N(1406)), std::string::npos);

  // Both text and faces in the file: the text wins.
  ReadFrom<KVXShellData> both(
      feature(head(1421) + el(1426, el(1471, el(1486, "") + el(1487, "1")) + el(1470, "Top"))));
  EXPECT_EQ(both.record.m_strFaceText, "Top");
  EXPECT_TRUE(both.record.m_vecFaces.empty());
  ReadFrom<KVXShellData> emptyText(feature(head(1421) + el(1426, "<" + N(1470) + "/>")));
  // An empty [1470] reads as an empty string.
  EXPECT_EQ(emptyText.record.m_strFaceText, "");
}

// ---- patterns and mirror ----

TEST(KVXPatterns, NameListLayouts) {
  // An empty [1426] gives layout 0 and no groups.
  ReadFrom<KVXMirrorData> empty(feature(head(1420) + el(1426, "")));
  EXPECT_EQ(empty.record.m_nNameLayout, 0);
  EXPECT_TRUE(empty.record.m_vecNameGroups.empty());

  // Layout 1 reads every child by position once a [1457] is there.
  ReadFrom<KVXCirPatternData> flat(
      feature(head(1418) + el(1426, el(1457, "A") + "<Other>B</Other>" + "<" + N(1457) + "/>")));
  // Layout 1: each child is a name by position, including an element of another name and an empty
  // one, which gives "".
  EXPECT_EQ(flat.record.m_nNameLayout, 1);
  EXPECT_EQ(flat.record.m_vecFeatureNames, (std::vector<std::string>{"A", "B", ""}));

  ReadFrom<KVXLPatternData> groups(
      feature(head(1419) + el(1426, el(1507, el(1457, "A") + el(1457, "B")) + "<" + N(1507) + "/>")));
  // [1507] children give layout 0 with one group each; an empty [1507] gives an empty group.
  EXPECT_EQ(groups.record.m_nNameLayout, 0);
  ASSERT_EQ(groups.record.m_vecNameGroups.size(), 2u);
  EXPECT_EQ(groups.record.m_vecNameGroups[0], (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(groups.record.m_vecNameGroups[1].empty());

  // A layout other than 0 or 1 writes an empty container.
  KVXMirrorData odd;
  odd.m_nNameLayout = 5;
  odd.m_vecFeatureNames = {"A"};
  EXPECT_NE(writtenBy(odd).find("<" + N(1426) + " />"), std::string::npos);

  // Names are held to 259 characters.
  ReadFrom<KVXMirrorData> longName(feature(head(1420) + el(1426, el(1457, std::string(400, 'n')))));
  // A 400-character name is cut to 259.
  EXPECT_EQ(longName.record.m_vecFeatureNames.at(0).size(), 259u);
}

TEST(KVXPatterns, LinearPatternDirections) {
  KVXLPatternDir d;
  d.m_nCount = 2;
  d.m_dSpacing = 5;
  Writer w;
  KVXLPatternData three(&w.parser, false);
  three.m_vecDirections = {d, d, d};
  three.m_bOption1461 = true;
  // Three directions are written as [1519], [1445], [1519], and m_bOption1461 goes only inside the
  // [1445] one.
  three.WriteXML();
  TiXmlNode* block = w.parser.location(w.last(), (N(1430) + "/" + N(1401)).c_str());
  std::vector<std::string> names = childNames(block);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], N(1519));
  EXPECT_EQ(names[1], N(1445));
  EXPECT_EQ(names[2], N(1519));
  EXPECT_EQ(w.parser.location(block, (N(1519) + "/" + N(1461)).c_str()), nullptr);
  EXPECT_NE(w.parser.location(block, (N(1445) + "/" + N(1461)).c_str()), nullptr);
  KVXLPatternData back(&w.parser, false);
  w.readLast(back);
  // Reading back gives two directions, so the third one written is not read.
  EXPECT_EQ(back.m_vecDirections.size(), 2u);
  EXPECT_TRUE(back.m_bOption1461);

  // A lone [1445] still gives one direction: count 7, and the spacing text 3.1406 reads back as
  // exactly 3.1415926535898.
  ReadFrom<KVXLPatternData> secondOnly(
      feature(head(1419) + el(1430, el(1401, el(1445, el(1437, "7") + el(1439, "3.1406"))))));
  ASSERT_EQ(secondOnly.record.m_vecDirections.size(), 1u);
  EXPECT_EQ(secondOnly.record.m_vecDirections[0].m_nCount, 7);
  EXPECT_EQ(secondOnly.record.m_vecDirections[0].m_dSpacing, 3.1415926535898);

  // The [1439] text 6.2826 reads as exactly twice 3.1415926535898.
  ReadFrom<KVXCirPatternData> angle(feature(head(1418) + el(1430, el(1401, el(1439, "6.2826")))));
  EXPECT_EQ(angle.record.m_dAngle, 2 * 3.1415926535898);
}

// ---- move/copy ----

TEST(KVXMoveCopyData, TypeParameterFormsAndLayout) {
  // A plain record has type 0; reading a [1525] head gives 16.
  ReadFrom<KVXMoveCopyData> r(feature(head(1525)));
  EXPECT_EQ(KVXMoveCopyData().GetDataType(), 0);
  EXPECT_EQ(r.record.GetDataType(), 16);

  Writer w;
  KVXMoveCopyData translate(&w.parser, false);
  translate.m_nMoveType = 2;
  translate.m_nParamType = 0;
  translate.m_pTranslate = new KVXTranslateParam{12, KVXVector(0, 1, 0)};
  translate.m_vecNameGroups = {{"A"}, {}};
  // A translation with param type 0 writes [1540] with only the [1546] direction and no distance,
  // so the distance reads back as 0.
  translate.WriteXML();
  TiXmlNode* part = w.parser.location(w.last(), N(1430).c_str());
  EXPECT_EQ(childNames(part), std::vector<std::string>{N(1401)});
  EXPECT_EQ(childNames(w.parser.location(part, (N(1401) + "/" + N(1540)).c_str())),
            std::vector<std::string>{N(1546)});
  KVXMoveCopyData back(&w.parser, false);
  w.readLast(back);
  ASSERT_NE(back.m_pTranslate, nullptr);
  EXPECT_EQ(back.m_pTranslate->m_dDistance, 0.0);
  // Move type 2 reads a translation only; m_pRotate stays null.
  EXPECT_EQ(back.m_pRotate, nullptr);
  ASSERT_EQ(back.m_vecNameGroups.size(), 2u);
  // The empty second name group survives the round trip.
  EXPECT_TRUE(back.m_vecNameGroups[1].empty());

  KVXMoveCopyData rotate(&w.parser, false);
  rotate.m_nMoveType = 1;
  rotate.m_nParamType = 2;
  rotate.m_pRotate = new KVXRotateParam{KVXVector(0, 0, 1), KVXPoint(1, 1, 0), KVXPoint(), 0.75, 0, 0};
  // A rotation with param type 2 writes [1546], [1547] and [1434] under [1541]; the angle 0.75 and
  // the axis point read back.
  rotate.WriteXML();
  EXPECT_EQ(childNames(w.parser.location(w.last(), (N(1430) + "/" + N(1401) + "/" + N(1541)).c_str())),
            (std::vector<std::string>{N(1546), N(1547), N(1434)}));
  KVXMoveCopyData rotBack(&w.parser, false);
  w.readLast(rotBack);
  ASSERT_NE(rotBack.m_pRotate, nullptr);
  EXPECT_DOUBLE_EQ(rotBack.m_pRotate->m_dAngle1, 0.75);
  expectSame(rotBack.m_pRotate->m_ptAxis, KVXPoint(1, 1, 0));

  // An unknown move text reads no parameters.
  ReadFrom<KVXMoveCopyData> unknown(feature(head(1525) + el(1430, el(1401, el(1539, "Jump")))));
  EXPECT_EQ(unknown.record.m_nMoveType, 0);
  EXPECT_EQ(unknown.record.m_pTranslate, nullptr);
}

TEST(KVXMoveCopyData, OwnedParametersNeverLeakOrDoubleFree) {
  // Reading a parameter block twice replaces the object.
  std::string translate = feature(
      head(1525) + el(1430, el(1401, el(1533, N(1489)) + el(1539, N(1538)) +
                                         el(1540, el(1546, "<X>1</X><Y>0</Y><Z>0</Z>") + el(1548, "8")))));
  ReadFrom<KVXMoveCopyData> twice(translate);
  EXPECT_TRUE(twice.record.ReadXML());
  ASSERT_NE(twice.record.m_pTranslate, nullptr);
  EXPECT_DOUBLE_EQ(twice.record.m_pTranslate->m_dDistance, 8);

  // Assignment over a record that holds objects releases them.
  KVXMoveCopyData rotating;
  rotating.m_nMoveType = 1;
  rotating.m_pRotate = new KVXRotateParam();
  rotating.m_pRotate->m_dAngle2 = 0.5;
  KVXMoveCopyData target;
  target.m_nMoveType = 2;
  target.m_pTranslate = new KVXTranslateParam{3, KVXVector()};
  target.m_pRotate = new KVXRotateParam();
  // Assigning a rotating record releases the target's translation, leaving it null, and gives the
  // target its own copy of the rotation.
  target = rotating;
  EXPECT_EQ(target.m_pTranslate, nullptr);
  ASSERT_NE(target.m_pRotate, nullptr);
  EXPECT_NE(target.m_pRotate, rotating.m_pRotate);
  // Assigning a translating record the other way clears the rotation.
  target = twice.record;
  EXPECT_EQ(target.m_pRotate, nullptr);
  ASSERT_NE(target.m_pTranslate, nullptr);
  // Self-assignment keeps the held translation and its distance of 8.
  kvxtest::AssignToItself(target);
  EXPECT_DOUBLE_EQ(target.m_pTranslate->m_dDistance, 8);

  // Destroying a copy leaves the source's object intact.
  {
    KVXMoveCopyData copy(twice.record);
    EXPECT_NE(copy.m_pTranslate, twice.record.m_pTranslate);
  }
  EXPECT_DOUBLE_EQ(twice.record.m_pTranslate->m_dDistance, 8);

  // A move type without its object copies and writes nothing for it.
  KVXMoveCopyData bare;
  bare.m_nMoveType = 2;
  KVXMoveCopyData bareCopy(bare);
  EXPECT_EQ(bareCopy.m_pTranslate, nullptr);
  std::string written = writtenBy(bare);
  // Move type 2 still writes its [1539] text N(1538), but no [1540] block.
  EXPECT_NE(written.find(el(1539, N(1538))), std::string::npos);
  EXPECT_EQ(written.find(N(1540)), std::string::npos);
}

// ---- wrap and rib ----

TEST(KVXWrapRib, KindsTypeAndLayout) {
  Writer w;
  KVXWrapData wrap(&w.parser, false);
  wrap.m_nWrapType = 5;
  // Wrap type 5 writes [1406], [1444] and [1551] under [1430], with N(1550) as the kind text, and
  // reads back as wrap type 1.
  wrap.WriteXML();
  TiXmlNode* part = w.parser.location(w.last(), N(1430).c_str());
  EXPECT_EQ(childNames(part), (std::vector<std::string>{N(1406), N(1444), N(1551)}));
  EXPECT_EQ(std::string(w.parser.getTextValue(w.parser.location(part, N(1406).c_str()))), N(1550));
  KVXWrapData back(&w.parser, false);
  w.readLast(back);
  EXPECT_EQ(back.m_nWrapType, 1);

  // Any head type gives data type 17; a [1406] kind text of N(1549) gives wrap type 0.
  ReadFrom<KVXWrapData> anyType(feature(head(1407) + el(1430, el(1406, N(1549)))));
  EXPECT_EQ(anyType.record.GetDataType(), 17);
  EXPECT_EQ(anyType.record.m_nWrapType, 0);

  XMLParser p;
  KVXRibData rib(&p, false);
  EXPECT_EQ(rib.GetDataType(), 18);
  // Two contours, one of them empty, both round trip through the single [1444] element.
  rib.m_face.m_contours = {rect(), KVXContour()};
  rib.m_face.m_bFlag = true;  // not carried by the file
  rib.m_pParser = &w.parser;
  rib.WriteXML();
  EXPECT_EQ(childNames(w.parser.location(w.last(), N(1430).c_str())), std::vector<std::string>{N(1444)});
  KVXRibData ribBack(&w.parser, false);
  w.readLast(ribBack);
  expectSame(ribBack.m_face.m_contours, rib.m_face.m_contours);
  // m_bFlag is not in the file, so it reads back false.
  EXPECT_FALSE(ribBack.m_face.m_bFlag);
}

TEST(KVXThickenData, CopiesItsContoursAndReadsNothing) {
  KVXThickenData t;
  t.m_vecContours = {rect()};
  KVXThickenData copy(t);
  KVXThickenData assigned;
  assigned = t;
  EXPECT_EQ(copy.m_vecContours.size(), 1u);
  EXPECT_EQ(assigned.m_vecContours.size(), 1u);
  // Thicken reads and writes nothing, yet reports success even without a parser.
  EXPECT_TRUE(t.ReadXML());
  EXPECT_TRUE(t.WriteXML());
}

TEST(Records, CopiesAndAssignmentsAreDeepForEveryKind) {
  for (const MissingCase& c : missingCases()) {
    SCOPED_TRACE(c.kind);
    std::unique_ptr<KVXBaseData> source(c.preset());
    source->m_strName = "Source";
    // m_color2 is set so the base field is checked through copy and assignment as well.
    source->m_color2 = KVXColor(1, 1, 1);
    std::string expected = writtenBy(*source);
    std::unique_ptr<KVXBaseData> copy = copyRecord(*source);
    // The target of an assignment holds data of its own first.
    std::unique_ptr<KVXBaseData> assigned(c.preset());
    assignRecord(*assigned, *source);
    // Self-assignment through the helper must leave the record as it was.
    assignRecord(*assigned, *assigned);
    // The source is destroyed before the checks, so any shared held object would show.
    source.reset();
    for (KVXBaseData* r : {copy.get(), assigned.get()}) {
      EXPECT_EQ(writtenBy(*r), expected);
      expectSame(r->m_color2, KVXColor(1, 1, 1));
    }
  }
}
