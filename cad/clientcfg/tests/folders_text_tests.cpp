// Folders, working-copy names, CAD types, text conversions, the XML helpers
// and the working-copy operations.
#include <sys/stat.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_folders.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/clientcfg/xml_text.h"
#include "clientcfg_test_util.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/text.h"

namespace pb = platform::base;
using namespace clientcfg;
using clientcfg_test::ClientCfgTest;
using clientcfg_test::G;

namespace {

using FoldersTest = ClientCfgTest;

TEST_F(FoldersTest, SettingsAndCacheFoldersAreMadeWithTheirParents) {
  // The fixture's root does not exist yet. Both getters below must create every level down to
  // their folder.
  ASSERT_FALSE(pb::pathExists(Root()));
  std::wstring cfg, cache;
  EXPECT_TRUE(GetCadClientCfgDir(cfg));
  EXPECT_EQ(Root() + L"\\Vantor Apps\\CADClientCfg", cfg);
  EXPECT_TRUE(pb::isFolder(cfg));
  EXPECT_TRUE(GetCacheDir(cache));
  EXPECT_EQ(Root() + L"\\Vantor Apps\\Cache", cache);
  EXPECT_TRUE(pb::isFolder(cache));
}

// Uses lstat, so a link reports its own mode. Only the permission bits are kept. On failure it
// returns 07777, which never equals 0700 or 0600, so a missing path shows up as a mismatch.
mode_t ModeOf(const std::wstring& path) {
  struct stat st {};
  return ::lstat(pb::toHostPath(path).c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// The settings and cache folders hold the settings, the job and their plain
// copies: every level that the system makes is this user's alone (0700), and
// one that an earlier version made open to others is closed to them.
TEST_F(FoldersTest, TheSystemsFoldersAreThisUsersAlone) {
  // With umask 022, a folder made without an explicit mode would be 0755. The old mask is put back
  // at the end.
  const mode_t umask = ::umask(022);
  std::wstring cfg, cache;
  GetCadClientCfgDir(cfg);
  GetCacheDir(cache);
  EXPECT_EQ(0700u, ModeOf(Root() + L"\\Vantor Apps"));
  EXPECT_EQ(0700u, ModeOf(cfg));
  EXPECT_EQ(0700u, ModeOf(cache));
  // The folders are opened up to others, and the getters are called again. They must close the
  // existing folders again, not just create missing ones.
  ASSERT_EQ(0, ::chmod(pb::toHostPath(cache).c_str(), 0755));
  ASSERT_EQ(0, ::chmod(pb::toHostPath(cfg).c_str(), 0777));
  GetCacheDir(cache);
  GetCadClientCfgDir(cfg);
  EXPECT_EQ(0700u, ModeOf(cfg));
  EXPECT_EQ(0700u, ModeOf(cache));
  ::umask(umask);
}

// Every plain working copy is this user's alone (0600) while it lies in the
// cache folder, whichever operation made it: a decryption, a change written
// over it, or a new file's writer (which deletes what lies there first).
TEST_F(FoldersTest, EveryPlainCopyIsThisUsersAlone) {
  // The same 022 mask: a plain copy made by default would be 0644.
  const mode_t umask = ::umask(022);
  const std::wstring file = CfgDir() + L"\\CatiaUserSet.xml";
  // run wraps one operation on the encrypted file. before is what that operation's callback does
  // to the plain copy, and for a read that is nothing, so the mode comes from the decryption
  // alone.
  struct Case {
    const char* what;
    std::function<bool(const PlainFileOperation&)> run;
    std::function<bool(const char*)> before;  // what the operation does to the copy first
  } cases[] = {
      {"a new file", [&](const PlainFileOperation& op) { return CreateEncryptedFile(file, op); },
       [](const char* plain) { return WriteDefaultUserSet(plain, kCadCATIA); }},
      {"a read", [&](const PlainFileOperation& op) { return ReadEncryptedFile(file, op); },
       [](const char*) { return true; }},
      {"a change", [&](const PlainFileOperation& op) { return ChangeEncryptedFile(file, op); },
       [](const char* plain) { return ClearFirstRunFlag(plain, "CATIAIsFirst"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mode_t mode = 0;
    EXPECT_TRUE(c.run([&](const char* plain) {
      const bool done = c.before(plain);
      // The mode is taken inside the callback, while the copy still lies in the cache folder,
      // because the operations delete it when they finish.
      mode = ModeOf(pb::gbkToWide(plain));
      return done;
    }));
    EXPECT_EQ(0600u, mode);
  }
  ::umask(umask);
}

TEST_F(FoldersTest, TrailingBackslashesOfTheApplicationDataFolderAreDropped) {
  // The override ends in several slashes, yet the result has no trailing separator or empty level.
  pb::setFolderOverride("KVX_APPDATA", temp_.str() + "/appdata///");
  std::wstring cfg;
  GetCadClientCfgDir(cfg);
  EXPECT_EQ(Root() + L"\\Vantor Apps\\CADClientCfg", cfg);
}

TEST_F(FoldersTest, MakeDirTreeCreatesMissingLevelsFromTheTop) {
  const std::wstring base = pb::fromHostPath(temp_.str());
  const std::wstring deep = base + L"\\a\\b\\c";
  // Each missing level from the top down is created, so a, a\b and a\b\c all exist afterwards.
  MakeDirTree(deep);
  EXPECT_TRUE(pb::isFolder(base + L"\\a"));
  EXPECT_TRUE(pb::isFolder(base + L"\\a\\b"));
  EXPECT_TRUE(pb::isFolder(deep));
  // A path without any '\' is left alone.
  MakeDirTree(L"relative-folder-name");
  // Nothing is created relative to the working folder.
  EXPECT_FALSE(pb::pathExists(L"relative-folder-name"));
}

// A save folder typed with '/' is made level by level like one typed with '\'.
TEST_F(FoldersTest, MakeDirTreeTakesEitherSeparator) {
  const std::wstring base = pb::fromHostPath(temp_.str());
  // Both separators split levels, so s1, s2 and s3 are each made.
  MakeDirTree(base + L"/s1/s2\\s3");
  EXPECT_TRUE(pb::isFolder(base + L"\\s1\\s2\\s3"));
}

TEST_F(FoldersTest, WorkingCopyNamesLieInTheCacheFolder) {
  struct Case {
    std::wstring encrypted, copyName;
  } cases[] = {
      {L"C:\\anywhere\\IstCADInfo.xml", L"IstCADInfo_UnEnc"},
      {CfgDir() + L"\\CatiaUserSet.xml", L"CatiaUserSet_UnEnc"},
      {L"D:\\x.y\\ProeCustomBom.xml", L"ProeCustomBom_UnEnc"},
      {L"D:\\x\\a.b.xml", L"a.b_UnEnc"},
  };
  // The folder of the encrypted file is dropped, and only its last extension is cut. For example,
  // D:\x\a.b.xml becomes a.b_UnEnc in the cache folder, and the dot in D:\x.y does not count.
  for (const Case& c : cases) {
    std::wstring copy;
    EXPECT_TRUE(MakeUnEncPath(copy, c.encrypted));
    EXPECT_EQ(CacheDir() + L"\\" + c.copyName, copy);
  }
}

TEST(CadTypeTest, NamesKeysAndFilesPerCadType) {
  struct Case {
    int type;
    const char* name;
    const char* key;
    const wchar_t* userSet;
    const wchar_t* bom;
  } cases[] = {
      {1, "SolidWorks", "SWIsFirst", L"SwUserSet.xml", L"SwCustomBom.xml"},
      {2, "ProE", "PROEIsFirst", L"ProEUserSet.xml", L"ProeCustomBom.xml"},
      {3, "Inventor", "IVTIsFirst", L"IvtUserSet.xml", L"IvtCustomBom.xml"},
      {4, "UG", "UGIsFirst", L"UGUserSet.xml", L"UGCustomBom.xml"},
      {5, "CAXA", "CAXAIsFirst", L"CaxaUserSet.xml", L"CaxaCustomBom.xml"},
      {6, "CATIA", "CATIAIsFirst", L"CatiaUserSet.xml", L"CatiaCustomBom.xml"},
      {7, "AutoCAD", "ATCADIsFirst", L"AtCadUserSet.xml", L"AtCadCustomBom.xml"},
      {0, "SolidWorks", "SWIsFirst", L"SwUserSet.xml", L"SwCustomBom.xml"},
      {8, "SolidWorks", "SWIsFirst", L"SwUserSet.xml", L"SwCustomBom.xml"},
      {-1, "SolidWorks", "SWIsFirst", L"SwUserSet.xml", L"SwCustomBom.xml"},
  };
  // Types 1 to 7 each have their own entries. 0, 8 and -1 fall back to the entries of type 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_STREQ(c.name, CadTypeName(c.type).cadName);
    EXPECT_STREQ(c.key, CadTypeName(c.type).firstRunKey);
    EXPECT_STREQ(c.userSet, CadSettingsFileNames(c.type).userSetFile);
    EXPECT_STREQ(c.bom, CadSettingsFileNames(c.type).customBomFile);
  }
}

TEST(AnsiTextTest, WideAndAnsiConversionsThroughGbk) {
  // A null input gives a null result, in both directions.
  EXPECT_EQ(nullptr, WideToAnsi(nullptr));
  EXPECT_EQ(nullptr, AnsiToWide(nullptr));

  // An empty input still gives a buffer holding just the terminator. The caller frees every result
  // with delete[].
  std::unique_ptr<char[]> empty(WideToAnsi(L""));
  EXPECT_EQ('\0', empty[0]);
  std::unique_ptr<wchar_t[]> emptyWide(AnsiToWide(""));
  EXPECT_EQ(L'\0', emptyWide[0]);

  std::unique_ptr<char[]> narrow(WideToAnsi(L"方式1"));
  EXPECT_EQ(G("方式1"), std::string(narrow.get()));
  std::unique_ptr<wchar_t[]> wide(AnsiToWide(G("零件名称").c_str()));
  EXPECT_EQ(std::wstring(L"零件名称"), wide.get());

  // No GBK form: the default character.
  std::unique_ptr<char[]> unmapped(WideToAnsi(L"a\U0001F600b"));
  // A character with no GBK form becomes '?', and the rest of the text is kept.
  EXPECT_STREQ("a?b", unmapped.get());
}

// Unlike WideToAnsi, an unrepresentable character here fails the whole conversion and yields an
// empty text, not a '?'. The global locale is the same before and after.
TEST(AnsiTextTest, CStringToAnsiConvertsWithoutTouchingTheLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  std::unique_ptr<char[]> text(CStringToAnsi(L"C:\\零件\\标准代号.xml"));
  EXPECT_EQ(G("C:\\零件\\标准代号.xml"), std::string(text.get()));
  std::unique_ptr<char[]> empty(CStringToAnsi(L""));
  EXPECT_STREQ("", empty.get());
  // A character that GBK cannot represent gives the empty text.
  std::unique_ptr<char[]> failed(CStringToAnsi(L"C:\\\U0001F600.xml"));
  EXPECT_STREQ("", failed.get());
  EXPECT_EQ(before, std::setlocale(LC_ALL, nullptr));

  std::string path;
  EXPECT_TRUE(AnsiPathOf(L"C:\\零件", path));
  EXPECT_EQ(G("C:\\零件"), path);
  // AnsiPathOf reports the failure and clears the output, so no partial or empty path is used by
  // mistake.
  EXPECT_FALSE(AnsiPathOf(L"C:\\\U0001F600", path));
  EXPECT_TRUE(path.empty());
}

TEST(XmlTextTest, ReadTextElementTakesTheFirstMatchingChildOnly) {
  TiXmlDocument document;
  document.Parse("<r><a></a><a>later</a><b>  two   words  </b></r>");
  TiXmlElement* root = document.RootElement();
  std::wstring out = L"earlier";
  // Only the first a is read. It is empty, so the call fails and out keeps its earlier text, even
  // though a later a has text.
  EXPECT_FALSE(ReadTextElement(root, "a", out));
  EXPECT_EQ(L"earlier", out);
  EXPECT_FALSE(ReadTextElement(root, "missing", out));
  EXPECT_FALSE(ReadTextElement(nullptr, "a", out));
  EXPECT_TRUE(ReadTextElement(root, "b", out));
  // The text is trimmed and inner runs of blanks are condensed to one space: "  two   words  "
  // gives "two words".
  EXPECT_EQ(L"two words", out);
}

// The result says whether the element was found. The flag is set only by the exact text Yes, so
// any other case, or a missing element, leaves it false.
TEST(XmlTextTest, ReadYesFlagIsTrueOnlyForExactlyYes) {
  struct Case {
    const char* xml;
    bool result, flag;
  } cases[] = {
      {"<r><f>Yes</f></r>", true, true},   {"<r><f>yes</f></r>", true, false},
      {"<r><f>YES</f></r>", true, false},  {"<r><f>No</f></r>", true, false},
      {"<r><f>1</f></r>", true, false},    {"<r><f></f></r>", true, false},
      {"<r><g>Yes</g></r>", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    TiXmlDocument document;
    document.Parse(c.xml);
    bool flag = true;
    EXPECT_EQ(c.result, ReadYesFlag(document.RootElement(), "f", flag));
    EXPECT_EQ(c.flag, flag);
  }
  bool flag = true;
  EXPECT_FALSE(ReadYesFlag(nullptr, "f", flag));
  // With a null parent, the flag is still reset to false, not left as it was.
  EXPECT_FALSE(flag);
}

TEST(XmlTextTest, AppendTextElementAndSetChildText) {
  TiXmlDocument document;
  EXPECT_FALSE(AppendTextElement("a", nullptr, "x"));
  TiXmlNode* root = document.InsertEndChild(TiXmlElement("r"));
  // Empty text gives an element with no text node, printed as <a></a>. A null parent fails.
  EXPECT_TRUE(AppendTextElement("a", root, ""));
  EXPECT_TRUE(AppendTextElement("b", root, "text"));
  TiXmlPrinter printer;
  // Stream printing adds no line breaks or indentation, so the output can be compared exactly.
  printer.SetStreamPrinting();
  document.Accept(&printer);
  EXPECT_EQ("<r><a></a><b>text</b></r>", std::string(printer.CStr()));

  TiXmlDocument parsed;
  parsed.Parse(printer.CStr());
  TiXmlElement* a = parsed.RootElement()->FirstChildElement("a");
  TiXmlElement* b = parsed.RootElement()->FirstChildElement("b");
  // SetChildText adds text to an element that has none, and replaces the text of one that has it.
  EXPECT_TRUE(SetChildText(a, "added"));
  EXPECT_TRUE(SetChildText(b, "replaced"));
  EXPECT_STREQ("added", a->GetText());
  EXPECT_STREQ("replaced", b->GetText());
  EXPECT_FALSE(SetChildText(nullptr, "x"));
}

// ---- working copies ----

using WorkingCopyTest = ClientCfgTest;

TEST_F(WorkingCopyTest, ReadingDecryptsIntoTheCopyAndDeletesIt) {
  const std::wstring file = CfgDir() + L"\\SwUserSet.xml";
  WriteContainer(file, "<Set/>");
  std::wstring copy;
  MakeUnEncPath(copy, file);
  std::string seen;
  // The callback receives the copy's path as a narrow string, and the copy already holds the
  // decrypted text.
  EXPECT_TRUE(ReadEncryptedFile(file, [&](const char* path) {
    EXPECT_EQ(Ansi(copy), path);
    seen = ReadBytes(copy);
    return true;
  }));
  EXPECT_EQ("<Set/>", seen);
  // The copy is deleted once the reader returns.
  EXPECT_FALSE(pb::pathExists(copy));
}

TEST_F(WorkingCopyTest, AFailedDecryptionNeverLeavesAStaleCopyToRead) {
  const std::wstring file = CfgDir() + L"\\SwUserSet.xml";
  std::wstring copy;
  MakeUnEncPath(copy, file);
  // A stale copy from an earlier run lies at the copy's path.
  WritePlain(copy, "<Set>left over by an earlier run</Set>");
  // A plain file is not a container: the decryption fails.
  WritePlain(file, "<Set/>");
  bool ran = false;
  // The failed decryption deletes the stale copy before the reader runs. The reader still runs,
  // and finds no file.
  EXPECT_FALSE(ReadEncryptedFile(file, [&](const char* path) {
    ran = true;
    return AnsiFileExists(path);
  }));
  EXPECT_TRUE(ran);  // the reader reports the missing file its own way
  WritePlain(copy, "<Set>left over</Set>");
  ran = false;
  // A change stops after the failed decryption. The callback never runs, and the encrypted file
  // and the stale copy are not kept as they were.
  EXPECT_FALSE(ChangeEncryptedFile(file, [&](const char*) { return ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ("<Set/>", ReadBytes(file));
  EXPECT_FALSE(pb::pathExists(copy));
}

TEST_F(WorkingCopyTest, AFailedEncryptionKeepsTheEditedCopyAndReportsFailure) {
  // The encrypted file's folder does not exist: the encryption cannot write.
  const std::wstring file = Root() + L"\\missing folder\\SwUserSet.xml";
  std::wstring copy;
  MakeUnEncPath(copy, file);
  // Encryption into a folder that does not exist fails. The call reports it and leaves the edited
  // copy in place.
  EXPECT_FALSE(CreateEncryptedFile(file, [&](const char* path) {
    return pb::writeFileAtomically(pb::gbkToWide(path), "<Set>edited</Set>");
  }));
  EXPECT_EQ("<Set>edited</Set>", ReadBytes(copy));

  // The same when the file goes away while it is changed.
  const std::wstring other = CfgDir() + L"\\IvtUserSet.xml";
  WriteContainer(other, "<Set/>");
  std::wstring otherCopy;
  MakeUnEncPath(otherCopy, other);
  // The encrypted file is replaced by a folder during the change, so the encryption back cannot
  // write, and the changed copy stays.
  EXPECT_FALSE(ChangeEncryptedFile(other, [&](const char* path) {
    WritePlain(otherCopy, "<Set>changed</Set>");
    pb::deleteFile(other);
    pb::createFolder(other);  // nothing can be written there now
    return AnsiFileExists(path);
  }));
  EXPECT_EQ("<Set>changed</Set>", ReadBytes(otherCopy));
}

TEST_F(WorkingCopyTest, ChangingEncryptsTheCopyBack) {
  const std::wstring file = CfgDir() + L"\\CatiaUserSet.xml";
  WriteContainer(file, "<Set/>");
  // The callback's new text ends up inside the container, and the copy is removed afterwards.
  EXPECT_TRUE(ChangeEncryptedFile(file, [&](const char* path) {
    return pb::writeFileAtomically(pb::gbkToWide(path), "<Set>new</Set>");
  }));
  EXPECT_EQ("<Set>new</Set>", ReadContainer(file));
  std::wstring copy;
  MakeUnEncPath(copy, file);
  EXPECT_FALSE(pb::pathExists(copy));
}

TEST_F(WorkingCopyTest, APathWithoutGbkFormIsNotTurnedIntoAnEmptyPath) {
  // The settings folder gets a name that GBK cannot represent. All three operations fail before
  // calling the callback, not after turning the path into an empty one.
  pb::setFolderOverride("KVX_APPDATA", temp_.str() + "/\xF0\x9F\x98\x80");
  std::wstring cfg;
  GetCadClientCfgDir(cfg);
  const std::wstring file = cfg + L"\\SwUserSet.xml";
  bool ran = false;
  auto op = [&](const char*) { return ran = true; };
  EXPECT_FALSE(ReadEncryptedFile(file, op));
  EXPECT_FALSE(ChangeEncryptedFile(file, op));
  EXPECT_FALSE(CreateEncryptedFile(file, op));
  EXPECT_FALSE(ran);
}

}  // namespace
