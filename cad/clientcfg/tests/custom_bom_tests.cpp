// The attribute-mapping file as the drivers read it, and the default file's place.
#include <string>

#include <gtest/gtest.h>

#include "cad/clientcfg/custom_bom.h"
#include "clientcfg_test_util.h"

using namespace clientcfg;
using clientcfg_test::ClientCfgTest;
using clientcfg_test::G;
namespace com = platform::com;

namespace {

// Gives each test a way to put a plain mapping file into the cache folder, under a name of the
// working-copy form (the stem followed by "_UnEnc").
class CustomBomTest : public ClientCfgTest {
 protected:
  // Puts a GB2312 declaration in front of the body, so the reader sees the same head the real file
  // has. Returns the full path for Load.
  std::wstring Write(const std::string& body, const wchar_t* name = L"SwCustomBom_UnEnc") {
    const std::wstring path = CacheDir() + L"\\" + name;
    WritePlain(path, "<?xml version=\"1.0\" encoding=\"GB2312\" standalone=\"yes\" ?>\n" + body);
    return path;
  }
};

TEST_F(CustomBomTest, ItemsAreReadByChildNameInAnyOrder) {
  const std::wstring path = Write(G(
      "<DefClientInfo><bomCfg><ProList>"
      "<Item><DeName>图样代号</DeName><CusName>代号</CusName><Sys>1</Sys><Value>GB/T 70.1</Value><Visible>1</Visible></Item>"
      "<Item><DeName>材料</DeName><Value>35</Value><CusName>Material</CusName></Item>"
      "<Other>ignored</Other>"
      "<Item><Value>v</Value><DeName>质量</DeName><Visible>0</Visible><CusName></CusName></Item>"
      "<Item><CusName>no de name</CusName><Value>x</Value></Item>"
      "<Item><DeName>only</DeName><Value>lost</Value></Item>"
      "<Item><DeName>a</DeName><CusName>b</CusName><Value></Value></Item>"
      "</ProList></bomCfg>"
      "<bomCfg><ProList><Item><DeName>second bomCfg</DeName></Item></ProList></bomCfg>"
      "</DefClientInfo>"));
  CustomBomDocument document;
  ASSERT_TRUE(document.Load(path));
  // Six Item elements give six entries. The Other element is skipped, and the second bomCfg is
  // never read. The children are found by name, but a missing DeName leaves the whole entry empty,
  // and a missing CusName leaves the Value empty too. An empty CusName element still lets the
  // Value through. Sys and Visible are not kept.
  const std::vector<BomItem> expected = {
      {L"图样代号", L"代号", L"GB/T 70.1"},
      {L"材料", L"Material", L"35"},
      {L"质量", L"", L"v"},  // written onto the part although not visible
      {L"", L"", L""},       // no DeName: an empty entry, still counted
      {L"only", L"", L""},   // no CusName: only the DeName
      {L"a", L"b", L""},
  };
  // The sizes are checked first, so the loop below can index both vectors without leaving their
  // bounds.
  ASSERT_EQ(expected.size(), document.Items().size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].DeName, document.Items()[i].DeName);
    EXPECT_EQ(expected[i].CusName, document.Items()[i].CusName);
    EXPECT_EQ(expected[i].Value, document.Items()[i].Value);
  }
}

// The name of the root does not matter. A bomCfg without ProList, or a root with no bomCfg at all,
// still loads, with zero items. A document with no element, or one that is cut short, fails to
// load.
TEST_F(CustomBomTest, RootOfAnyNameAndListsWithoutItems) {
  struct Case {
    const char* body;
    bool loads;
    int items;
  } cases[] = {
      {"<Anything><bomCfg><ProList><Item><DeName>x</DeName></Item></ProList></bomCfg></Anything>", true, 1},
      {"<DefClientInfo><bomCfg><ProList></ProList></bomCfg></DefClientInfo>", true, 0},
      {"<DefClientInfo><bomCfg/></DefClientInfo>", true, 0},
      {"<DefClientInfo/>", true, 0},
      {"<!-- only a comment -->", false, 0},
      {"<DefClientInfo><bomCfg>", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    CustomBomDocument document;
    EXPECT_EQ(c.loads, document.Load(Write(c.body)));
    // The count is checked after a failed load as well, and it stays zero then.
    EXPECT_EQ(c.items, document.GetItemCount());
  }
  CustomBomDocument missing;
  // A file that does not exist fails like an unparsable one.
  EXPECT_FALSE(missing.Load(CacheDir() + L"\\none"));
}

TEST_F(CustomBomTest, GetItemValueReplacesTheStringsAndStopsAtTheEnd) {
  CustomBomDocument empty;
  com::BSTR a = com::allocString(L"kept"), b = nullptr, c = nullptr;
  // With nothing loaded, index 0 is out of range, so the call returns false and never touches the
  // strings passed in.
  EXPECT_FALSE(empty.GetItemValue(0, &a, &b, &c));
  EXPECT_EQ(L"kept", com::stringView(a));

  CustomBomDocument document;
  ASSERT_TRUE(document.Load(Write(G(
      "<DefClientInfo><bomCfg><ProList>"
      "<Item><DeName>材料</DeName><CusName>Material</CusName><Value>Q235</Value></Item>"
      "<Item><DeName>d</DeName><CusName>c</CusName><Value>v</Value></Item>"
      "</ProList></bomCfg></DefClientInfo>"))));
  EXPECT_TRUE(document.GetItemValue(0, &a, &b, &c));  // the old strings are freed (ASAN)
  EXPECT_EQ(L"材料", com::stringView(a));
  EXPECT_EQ(L"Material", com::stringView(b));
  EXPECT_EQ(L"Q235", com::stringView(c));
  EXPECT_TRUE(document.GetItemValue(1, &a, &b, &c));
  EXPECT_EQ(L"d", com::stringView(a));
  // Indices past the end, and negative ones, return false and leave the outputs as index 1 set
  // them.
  for (int index : {2, 3, 1000, -1}) {
    EXPECT_FALSE(document.GetItemValue(index, &a, &b, &c)) << index;
    EXPECT_EQ(L"d", com::stringView(a));
  }
  // The caller owns whatever strings GetItemValue hands back and must free them.
  com::freeString(a);
  com::freeString(b);
  com::freeString(c);
}

// The default file lies in the module's own folder. Only type 4 goes one folder up, from C:\X\Y to
// C:\X. Every other type, 0 included, stays beside the module.
TEST(DefaultBomFileTest, BesideInsertuiOrOneFolderHigherForUg) {
  const std::wstring module = L"C:\\X\\Y\\libinsertui.so";
  for (int type : {1, 2, 3, 5, 6, 7, 0}) {
    EXPECT_EQ(L"C:\\X\\Y\\KvxBomDefault.xml", DefaultBomFilePath(module, type)) << type;
  }
  EXPECT_EQ(L"C:\\X\\KvxBomDefault.xml", DefaultBomFilePath(module, 4));
}

}  // namespace
