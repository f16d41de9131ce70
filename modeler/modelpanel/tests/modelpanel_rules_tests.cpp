// The add-in's rules that need no program: the volume verdict and its
// message, the paths derived from a model or part path, the dimension map
// file, the revision number and the done marker.
#include <gtest/gtest.h>

#include <fstream>

#include "modeler/modelpanel/GetXmlFileDlg.h"
#include "modeler/modelpanel/SwModeler.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/hostile_files.h"
#include "tests/support/testsupport.h"

using namespace modelpanel;
namespace pb = platform::base;

TEST(Rules, VolumesAreTheSameBelowTheRelativeOrAbsoluteBoundOnly) {
  struct Case {
    double source, built;
    bool same;
  };
  const Case cases[] = {
      {1000, 990.5, true},       // 9.5 is below 1% of 1000
      {1000, 1010, false},       // 10 is not below 10
      {1000, 1009.99, true},     //
      {0, 0.000004, true},       // the absolute bound
      {0, 0.00001, false},       // strict
      {0, 1, false},             // no relative bound without a source volume
      {1000, 0, false},          // a built part without volume
      {-5, -5, true},            //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " / " + std::to_string(c.built));
    EXPECT_EQ(VolumesAreSame(c.source, c.built), c.same);
  }
  EXPECT_EQ(VolumeMessage(1000, 990.5), L"原始模型体积1000.000000,造型体积990.500000\n模型体积一致！");
  EXPECT_EQ(VolumeMessage(1000, 1010), L"原始模型体积1000.000000,造型体积1010.000000\n模型体积不同，请确认！");
}

TEST(Rules, PathsAreDerivedFromTheExtensionAtTheEndOfTheName) {
  // The model's part file: ".xml" in any case, at the end only.
  EXPECT_EQ(CGetXmlFileDlg::PartFileNameOf(L"D:\\m\\Spring.xml"), L"Spring.SLDPRT");
  EXPECT_EQ(CGetXmlFileDlg::PartFileNameOf(L"D:\\m\\Spring.XML"), L"Spring.SLDPRT");
  EXPECT_EQ(CGetXmlFileDlg::PartFileNameOf(L"D:\\a.xml.d\\a.xml.xml"), L"a.xml.SLDPRT");
  EXPECT_EQ(CGetXmlFileDlg::PartFileNameOf(L"D:\\m\\notes.txt"), L"notes.txt");
  EXPECT_EQ(CGetXmlFileDlg::SettingsPathOf(L"C:\\Program Files\\kvx\\modelpanel.dll"),
            L"C:\\Program Files\\kvx\\XmlPath.ini");
  // The dimension map beside a part.
  EXPECT_EQ(DimensionMapPathOf(L"D:\\p\\Spring.SLDPRT"), L"D:\\p\\Spring.txt");
  EXPECT_EQ(DimensionMapPathOf(L"D:\\p\\spring.sldprt"), L"D:\\p\\spring.txt");
  EXPECT_EQ(DimensionMapPathOf(L"D:\\x.SLDPRT\\Spring.SLDPRT"), L"D:\\x.SLDPRT\\Spring.txt");
  EXPECT_EQ(DimensionMapPathOf(L"D:\\p\\Spring.SLDPRT.bak"), L"");
  // The done marker: the file's name in upper case, ".XML" at its end made ".Yes".
  EXPECT_EQ(ModelDoneMarkerOf("D:\\m\\", "b.XML"), "D:\\m\\B.Yes");
  EXPECT_EQ(ModelDoneMarkerOf("D:\\m.xml\\", "a.xml.xml"), "D:\\m.xml\\A.XML.Yes");
  EXPECT_EQ(ModelDoneMarkerOf("D:\\m\\", "c.xml.bak"), "");
  EXPECT_EQ(ModelDoneMarkerOf("D:\\m\\", "noextension"), "");
  // Double-byte characters keep their trail bytes: "癮" is 0xB0 'a' in GBK.
  const std::string name = pb::wideToGbk(L"癮a癮.xml");
  EXPECT_EQ(pb::gbkToWide(ModelDoneMarkerOf("D:\\m\\", name)), L"D:\\m\\癮A癮.Yes");
}

TEST(Rules, RevisionNumberIsItsLeadingDecimalNumber) {
  EXPECT_EQ(MajorRevisionOf("17.5.2"), 17);
  EXPECT_EQ(MajorRevisionOf("18.1.0"), 18);
  EXPECT_EQ(MajorRevisionOf("9"), 9);
  EXPECT_EQ(MajorRevisionOf(""), 0);
  EXPECT_EQ(MajorRevisionOf("x"), 0);
}

TEST(Rules, DimensionMapEntriesFollowTheirSemicolonLine) {
  kvxtest::TempDir dir;
  const std::string file = dir.str() + "/Spring.txt";
  std::ofstream(file, std::ios::binary) << "comment\r\n;\r\nLength\r\nD1@Sketch1\r\n"
                                           "other\n;\nWidth\nD2@Sketch1\n;\nLength\nD3@Boss-Extrude1\n;";
  DimensionTable table;
  ASSERT_TRUE(ReadDimensionMapFile(pb::fromHostPath(file), table));
  // The later entry for Length wins; the last ";" adds an empty entry.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table["Length"].dimension, "D3@Boss-Extrude1");
  EXPECT_EQ(table["Width"].dimension, "D2@Sketch1");
  EXPECT_EQ(table[""].dimension, "");
  EXPECT_FALSE(ReadDimensionMapFile(pb::fromHostPath(dir.str() + "/missing.txt"), table));
}

// The map is read whole through the bounded reader: a FIFO without a writer,
// a link to /dev/zero, a folder or a sparse file far beyond any map is refused
// at once, and the table keeps what it held.
TEST(Rules, DimensionMapThatIsNoRegularFileWithinTheBoundIsRefusedAtOnce) {
  kvxtest::TempDir dir;
  const std::filesystem::path at = dir.path() / "Spring.txt";
  for (const kvxtest::HostileFile& hostile : kvxtest::hostileFiles(uint64_t(2) << 30)) {
    SCOPED_TRACE(hostile.what);
    hostile.plant(at);
    DimensionTable table{{"Length", {"D1@Sketch1", 0.0}}};
    bool read = true;
    EXPECT_TRUE(kvxtest::returnsAtOnce(at, [&] { read = ReadDimensionMapFile(pb::fromHostPath(at.string()), table); }));
    EXPECT_FALSE(read);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table["Length"].dimension, "D1@Sketch1");
    std::filesystem::remove_all(at);
  }
  // A map of the bound's size is still read.
  std::string map = ";\nLength\nD1@Sketch1\n";
  map.resize(kMaxDimensionMapBytes, '#');
  std::ofstream(at, std::ios::binary) << map;
  DimensionTable table;
  EXPECT_TRUE(ReadDimensionMapFile(pb::fromHostPath(at.string()), table));
  EXPECT_EQ(table["Length"].dimension, "D1@Sketch1");
}
