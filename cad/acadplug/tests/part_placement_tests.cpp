/*
 * Tests for PartPlacementReader. Each test writes an XML list onto the fixture's D: drive and
 * reads it back through LoadPartPlacementXml. It then checks the PartPlacement entries that come
 * back: the file path resolved against the list's folder, the move-first flag, the vector, and the
 * rotation, which is stored as the inverse of the listed matrix. A return of 1 means the list was
 * parsed and 0 means it was refused. On refusal the output vector is left as it was and the reason
 * is printed to stdout.
 */
#include "cad/acadplug/part_placement.h"

#include <tinyxml.h>

#include "cad/acadplug/tests/acad_fixture.h"

namespace {

using PartList = AcadTest;

// Builds one list entry: the given child elements inside a single Part element.
std::string part(const std::string& inner) { return "<Part>" + inner + "</Part>"; }

// Adds write-then-read helpers to AcadTest, whose simulated drive receives the list files.
class PartListTest : public AcadTest {
 protected:
  // Writes a list at D:\dl\list.xml and reads it.
  int load(const std::string& body, std::vector<PartPlacement>& out) {
    // The gb2312 declaration lets names given as GBK bytes, as in
    // LongAndChineseFileNamesAreKeptWhole, come back as the right wide characters. The body
    // becomes the children of the List root.
    write(L"dl\\list.xml", "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<List>" + body + "</List>");
    // Listed file names are resolved against this path's folder, D:\dl.
    return PartPlacementReader("D:\\dl\\list.xml").LoadPartPlacementXml(out);
  }
  // Uses EXPECT rather than ASSERT so a failing load still returns; a default PartPlacement is
  // returned then, so callers compare against default values instead of reading out[0] of an empty
  // vector.
  PartPlacement one(const std::string& inner) {
    std::vector<PartPlacement> out;
    EXPECT_EQ(load(part(inner), out), 1);
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? PartPlacement() : out[0];
  }
};

// Each child of List gives one entry in order, the Note included. The Note entry stays default:
// empty path, flag 0, identity rotation. The third entry shows that lower-case part and prtidcfg
// and upper-case ISDOMOVEFIRST are still read.
TEST_F(PartListTest, EveryChildOfTheRootIsAnEntryAndOnlyPartsAreFilled) {
  std::vector<PartPlacement> out;
  ASSERT_EQ(load("<Part><PrtIdCfg>a.sat</PrtIdCfg></Part><Note><PrtIdCfg>n.sat</PrtIdCfg></Note>"
                 "<part><prtidcfg>sub\\b.sat</prtidcfg><ISDOMOVEFIRST>1</ISDOMOVEFIRST></part>",
                 out),
            1);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].path, L"D:\\dl\\a.sat");
  EXPECT_EQ(out[1].path, L"");
  EXPECT_EQ(out[1].IsDoMoveFirst, 0);
  EXPECT_TRUE(out[1].rotation.isEqualTo(AcGeMatrix3d::kIdentity));
  EXPECT_EQ(out[2].path, L"D:\\dl\\sub\\b.sat");
  EXPECT_EQ(out[2].IsDoMoveFirst, 1);
}

// The list's folder is split on characters, not bytes: the second byte of
// "乗" (0x81 0x5C) is the byte of '\', and '/' separates folders too.
TEST_F(PartListTest, ListedFilesLieInTheListsFolderWhateverItsName) {
  // The same one-entry list is written into each case's folder.
  const std::string list =
      "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<List><Part><PrtIdCfg>a.sat</PrtIdCfg></Part></List>";
  struct Case {
    const wchar_t* file;
    const wchar_t* listPath;
    const wchar_t* listed;
  } cases[] = {
      {L"乗\\list.xml", L"D:\\乗\\list.xml", L"D:\\乗\\a.sat"},
      {L"sub\\list.xml", L"D:\\sub/list.xml", L"D:\\sub\\a.sat"},
  };
  // The file is written under the fixture drive, and the reader gets the list path as GBK. The
  // second case shows '/' ending the folder as well, with the listed path rebuilt using '\'.
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::base::wideToUtf8(c.listPath));
    write(c.file, list);
    std::vector<PartPlacement> out;
    ASSERT_EQ(PartPlacementReader(platform::base::wideToGbk(c.listPath)).LoadPartPlacementXml(out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].path, c.listed);
  }
}

// An empty List parses to no entries. out is then given two items to show that the failed loads
// below leave it untouched.
TEST_F(PartListTest, AnEmptyListIsParsedAndABrokenOneIsNot) {
  std::vector<PartPlacement> out;
  EXPECT_EQ(load("", out), 1);
  EXPECT_TRUE(out.empty());
  out.resize(2);
  testing::internal::CaptureStdout();
  EXPECT_EQ(load("<Part><PrtIdCfg>a.sat</Part>", out), 0);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.size(), 2u);  // left unchanged
  EXPECT_NE(printed.find("Parse xml error: \nLine: 2\n"), std::string::npos) << printed;

  // A list nested far too deep is refused before parsing, and says why.
  std::string deep;
  // 50000 unclosed Part tags.
  for (int i = 0; i < 50000; ++i) deep += "<Part>";
  testing::internal::CaptureStdout();
  EXPECT_EQ(load(deep, out), 0);
  printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.size(), 2u);
  EXPECT_NE(printed.find("nested too deep"), std::string::npos) << printed;
}

// Any integer other than 0 reads as 1, while text, an empty element or no element reads as 0. With
// both spellings present, 0 and then 1, the result is 1.
TEST_F(PartListTest, MoveFirstFlagIsAnyNonZeroNumber) {
  struct Case {
    std::string text;
    int expected;
  } cases[] = {{"<IsDoMoveFirst>2</IsDoMoveFirst>", 1}, {"<IsDoMoveFirst>-1</IsDoMoveFirst>", 1},
               {"<IsDoMoveFirst>0</IsDoMoveFirst>", 0}, {"<IsDoMoveFirst>abc</IsDoMoveFirst>", 0},
               {"<IsDoMoveFirst></IsDoMoveFirst>", 0},  {"", 0},
               {"<IsDoMoveFirst>0</IsDoMoveFirst><isdomovefirst>1</isdomovefirst>", 1}};
  for (const auto& c : cases) EXPECT_EQ(one(c.text).IsDoMoveFirst, c.expected) << c.text;
}

// Only X and z are listed, so vector[1] keeps its 0; the component names are read in either case.
TEST_F(PartListTest, VectorComponentsDefaultToZero) {
  PartPlacement p = one("<PrimaryVec><Vector><X>1.5</X><z>-2</z></Vector></PrimaryVec>");
  EXPECT_EQ(p.vector[0], 1.5);
  EXPECT_EQ(p.vector[1], 0);
  EXPECT_EQ(p.vector[2], -2);
  // Without its "Vector" child the vector stays as it was.
  p = one("<PrimaryVec><vector><x>1</x></vector></PrimaryVec>");
  EXPECT_EQ(p.vector[0], 0);
}

// Only M00 is listed, so the matrix is diag(2, 1, 1) and its inverse diag(0.5, 1, 1) maps (1, 1,
// 1) to (0.5, 1, 1).
TEST_F(PartListTest, TheInverseOfTheListedRotationIsApplied) {
  PartPlacement scale = one("<PrimaryRotate><M00>2</M00></PrimaryRotate>");
  AcGePoint3d p(1, 1, 1);
  p.transformBy(scale.rotation);
  expectPoint(p, 0.5, 1, 1);

  // +90 degrees about Z, listed row by row.
  PartPlacement turn = one("<PrimaryRotate><M00>0</M00><M01>-1</M01><M10>1</M10><M11>0</M11>"
                           "<m22>5</m22></PrimaryRotate>");  // m22 is not an element name it knows
  // The inverse of a +90 degree turn about Z maps (0, 1, 0) to (1, 0, 0).
  AcGePoint3d q(0, 1, 0);
  q.transformBy(turn.rotation);
  expectPoint(q, 1, 0, 0);  // turned by -90 degrees
}

// With M00 at 0 the listed matrix is singular. That entry keeps an empty path and a trace is
// recorded, but the next entry is still read and the load still returns 1.
TEST_F(PartListTest, ASingularRotationRefusesTheEntry) {
  std::vector<PartPlacement> out;
  ASSERT_EQ(load(part("<PrtIdCfg>a.sat</PrtIdCfg><PrimaryRotate><M00>0</M00></PrimaryRotate>") +
                     part("<PrtIdCfg>b.sat</PrtIdCfg>"),
                 out),
            1);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].path, L"");
  EXPECT_EQ(out[1].path, L"D:\\dl\\b.sat");
  EXPECT_TRUE(traced("cannot be inverted"));
}

// Parent steps, absolute or rooted paths in either slash, and drive-relative names all give an
// empty path. Two dots inside a name and a sub folder are kept, and an empty name gives an empty
// path.
TEST_F(PartListTest, FileNamesThatLeaveTheListsFolderAreRefused) {
  struct Case {
    std::string name;
    std::wstring path;
  } cases[] = {
      {"..\\secret.sat", L""},
      {"sub\\..\\..\\x.sat", L""},
      {"../x.sat", L""},
      {"C:\\Windows\\x.sat", L""},
      {"\\root.sat", L""},
      {"/root.sat", L""},
      {"d:x.sat", L""},
      {"a..b.sat", L"D:\\dl\\a..b.sat"},
      {"sub\\a.sat", L"D:\\dl\\sub\\a.sat"},
      {"", L""},
  };
  // Each name goes through one(), so every case must still parse to exactly one entry.
  for (const auto& c : cases) EXPECT_EQ(one("<PrtIdCfg>" + c.name + "</PrtIdCfg>").path, c.path) << c.name;
}

TEST_F(PartListTest, LongAndChineseFileNamesAreKeptWhole) {
  // A 2000-character name comes back whole, and a GBK name comes back as the same wide text.
  std::string longName(2000, 'n');
  EXPECT_EQ(one("<PrtIdCfg>" + longName + ".sat</PrtIdCfg>").path,
            L"D:\\dl\\" + std::wstring(2000, L'n') + L".sat");
  std::string gbk = platform::base::wideToGbk(L"零件.sat");
  EXPECT_EQ(one("<PrtIdCfg>" + gbk + "</PrtIdCfg>").path, L"D:\\dl\\零件.sat");
}

}  // namespace
