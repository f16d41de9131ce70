// The settings dialog's readers and writers: the attribute rows with all five
// texts, and the naming part of a user-settings file.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "cad/clientcfg/attribute_rows.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/naming_form.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/user_settings.h"
#include "clientcfg_test_util.h"
#include "platform/base/text.h"

using namespace clientcfg;
using clientcfg_test::ClientCfgTest;
using clientcfg_test::G;

namespace {

class DialogWritersTest : public ClientCfgTest {
 protected:
  // Builds a path directly in the cache folder. Nothing is encrypted here.
  std::wstring Plain(const wchar_t* name) const { return CacheDir() + L"\\" + name; }
};

// The children are looked up by name, so the reversed third row reads whole. They are taken in the
// order DeName, CusName, Sys, Value, Visible, and the first one missing ends the row. That is why
// the second row keeps an empty Value and Visible, though both are present.
TEST_F(DialogWritersTest, AttributeRowStopsAtTheFirstMissingChild) {
  const std::wstring path = Plain(L"rows.xml");
  // Four Item elements; Other is ignored, and so is the Item in the second bomCfg.
  WritePlain(path, G("<?xml version=\"1.0\" encoding=\"GB2312\" ?><Root><bomCfg><ProList>"
                     "<Item><DeName>材料</DeName><CusName>Material</CusName><Sys>1</Sys><Value>Q235</Value><Visible>1</Visible></Item>"
                     "<Item><DeName>a</DeName><CusName>b</CusName><Value>v</Value><Visible>1</Visible></Item>"
                     "<Item><Visible>1</Visible><Value>v</Value><Sys>0</Sys><CusName>c</CusName><DeName>d</DeName></Item>"
                     "<Item><DeName>e</DeName><CusName></CusName><Sys>0</Sys><Value/><Visible>0</Visible></Item>"
                     "<Other/></ProList></bomCfg><bomCfg><ProList><Item><DeName>second</DeName></Item></ProList></bomCfg></Root>"));
  std::vector<BomAttributeRow> rows;
  ASSERT_TRUE(ReadAttributeRows(Ansi(path).c_str(), rows));
  struct Expected {
    const wchar_t *de, *cus, *sys, *value, *visible;
  };
  const Expected expected[] = {
      {L"材料", L"Material", L"1", L"Q235", L"1"},
      {L"a", L"b", L"", L"", L""},  // no "Sys": it and everything after it stay empty
      {L"d", L"c", L"0", L"v", L"1"},  // children found by name
      {L"e", L"", L"0", L"", L"0"},
  };
  // Only the four Items of the first ProList become rows.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].DeName, expected[i].de);
    EXPECT_EQ(rows[i].CusName, expected[i].cus);
    EXPECT_EQ(rows[i].Sys, expected[i].sys);
    EXPECT_EQ(rows[i].Value, expected[i].value);
    EXPECT_EQ(rows[i].Visible, expected[i].visible);
  }
  std::vector<BomAttributeRow> none;
  // A missing file and an unparsable file both return false, and neither adds a row to the output
  // vector.
  EXPECT_FALSE(ReadAttributeRows(Ansi(Plain(L"missing.xml")).c_str(), none));
  WritePlain(Plain(L"broken.xml"), "<DefClientInfo><bomCfg>");
  EXPECT_FALSE(ReadAttributeRows(Ansi(Plain(L"broken.xml")).c_str(), none));
  EXPECT_TRUE(none.empty());
}

TEST_F(DialogWritersTest, WrittenRowsReplaceTheFileWhole) {
  const std::wstring path = Plain(L"written.xml");
  WritePlain(path, G("<Old><keep>nothing of this survives</keep></Old>"));
  const BomAttributeRow a{L"材料", L"Material", L"1", L"", L"1"};
  const BomAttributeRow b{L"x<&>\"y", L"未命名1", L"0", L"值", L"0"};
  // The null pointer in the list is skipped, so two rows are written and read back below.
  ASSERT_TRUE(WriteAttributeRows(Ansi(path).c_str(), {&a, nullptr, &b}));
  const std::string text = ReadBytes(path);
  // An rfind anchored at 0 tests that the file begins with the declaration.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"GB2312\" standalone=\"yes\" ?>", 0), 0u);
  // Nothing of the old document survives, since the whole file is rewritten.
  EXPECT_EQ(text.find("survives"), std::string::npos);
  // An empty text is an element without text; the children in their order.
  size_t at = 0;
  // Each search starts at the last match, so the children must appear in this order. The last part
  // shows the markup characters written as entities.
  for (const char* part : {"<DeName>材料</DeName>", "<CusName>Material</CusName>", "<Sys>1</Sys>", "<Value />",
                           "<Visible>1</Visible>", "<DeName>x&lt;&amp;&gt;&quot;y</DeName>"}) {
    const size_t found = text.find(G(part), at);
    ASSERT_NE(found, std::string::npos) << part;
    at = found;
  }
  std::vector<BomAttributeRow> rows;
  ASSERT_TRUE(ReadAttributeRows(Ansi(path).c_str(), rows));
  // Reading back gives two rows, the second with the escaped name restored.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].DeName, b.DeName);
  EXPECT_EQ(rows[1].Value, L"值");
}

TEST_F(DialogWritersTest, NamingModesAreRenumberedAndTheChoiceSetOnlyForTheCad) {
  const std::wstring path = Plain(L"CatiaUserSet_UnEnc.xml");
  // The default settings file provides the structure that WriteNamingModes edits.
  ASSERT_TRUE(WriteDefaultUserSet(Ansi(path).c_str(), kCadCATIA));
  std::vector<NamingMode> modes(2);
  modes[0] = {1, L"A", L"-", L"零件名称", L"_", L"配置名称", L"", L"Z"};
  modes[1] = {2, L"", L"", L"X", L"", L"", L"", L""};
  // The 2 is the chosen mode and the last argument is the file name. Both are kept only because
  // the file and the call are for the same CAD type.
  ASSERT_TRUE(WriteNamingModes(Ansi(path).c_str(), kCadCATIA, modes, 2, L"名_称"));
  CadUserSettings settings;
  ASSERT_TRUE(ReadUserSettings(Ansi(path).c_str(), settings, kCadCATIA));
  ASSERT_EQ(settings.NamingModes.size(), 2u);
  EXPECT_EQ(settings.NamingModes[0].Prefix, L"A");
  EXPECT_EQ(settings.NamingModes[0].Suffix, L"Z");
  EXPECT_EQ(settings.NamingModes[1].Field1, L"X");
  EXPECT_EQ(settings.ChooseNumber, 2);
  EXPECT_EQ(settings.FileName, L"名_称");
  const std::string text = ReadBytes(path);
  // The form list holds only the two modes written, with no third entry.
  EXPECT_EQ(text.find(G("方式3")), std::string::npos);

  // Another CAD's file: its choice stays, the form list is still rewritten.
  ASSERT_TRUE(WriteDefaultUserSet(Ansi(path).c_str(), kCadSolidWorks));
  // The modes are for kCadCATIA but the file is for kCadSolidWorks. ChooseNumber and FileName keep
  // their defaults, while the list still becomes the two modes given.
  ASSERT_TRUE(WriteNamingModes(Ansi(path).c_str(), kCadCATIA, modes, 1, L"n"));
  CadUserSettings other;
  ASSERT_TRUE(ReadUserSettings(Ansi(path).c_str(), other, kCadSolidWorks));
  EXPECT_EQ(other.ChooseNumber, 2);
  EXPECT_EQ(other.FileName, L"uninitialized");
  EXPECT_EQ(other.NamingModes.size(), 2u);

  // A root of another name is not the settings root: nothing changes but
  // the file is saved; an unreadable copy fails.
  WritePlain(path, "<Other><FileNameForm><FormList/></FileNameForm></Other>");
  EXPECT_TRUE(WriteNamingModes(Ansi(path).c_str(), kCadCATIA, modes, 1, L"n"));
  EXPECT_EQ(ReadBytes(path).find("FormList>"), std::string::npos);  // still empty: <FormList />
  WritePlain(path, "<Set>");
  // An unparsable file cannot be rewritten, so the call fails.
  EXPECT_FALSE(WriteNamingModes(Ansi(path).c_str(), kCadCATIA, modes, 1, L"n"));
}

// Refused are: empty names, "." and "..", anything with a separator or a drive colon, wildcards,
// quotes, angle brackets, a pipe, and control characters. Dots that only begin a longer name, as
// in "..a", are allowed.
TEST(UsableFileName, OnlyNamesThatStayInTheSaveFolder) {
  for (const wchar_t* good : {L"P100_C8", L"M10x1.5", L"名称 A", L"..a"}) EXPECT_TRUE(IsUsableFileName(good));
  for (const wchar_t* bad : {L"", L".", L"..", L"..\\x", L"a/b", L"C:x", L"a*", L"a?", L"a\"b", L"a<b", L"a>b",
                             L"a|b", L"a\tb"})
    EXPECT_FALSE(IsUsableFileName(bad)) << platform::base::wideToUtf8(bad);
}

}  // namespace
