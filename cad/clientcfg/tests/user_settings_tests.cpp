// The user-settings file: the defaults of each build, reading, the first-run
// key and the download path.
#include <string>

#include <gtest/gtest.h>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/clientcfg/xml_text.h"
#include "clientcfg_test_util.h"
#include "platform/base/files.h"
#include "platform/ui/scripted_user.h"

namespace pb = platform::base;
using namespace clientcfg;
using clientcfg_test::ClientCfgTest;
using clientcfg_test::G;
using platform::ui::ScriptedUser;

namespace {

// The fixture writes each plain file into the cache directory and passes paths through Ansi,
// because the readers and writers take const char* paths.
class UserSettingsTest : public ClientCfgTest {
 protected:
  // Every Write in a test uses the same default name, so each case overwrites the previous file.
  std::wstring PlainPath(const wchar_t* name = L"UserSet_UnEnc") { return CacheDir() + L"\\" + name; }
  std::string Write(const std::string& xml) {
    const std::wstring path = PlainPath();
    WritePlain(path, xml);
    return Ansi(path);
  }
};

// For each build, the test writes the default file over an existing one, checks its raw bytes,
// reads every setting back and checks that the first-run key reads as set. The case table pairs a
// cadType and a defaults table with the CAD element, first-run key and read-back values expected
// from them.
TEST_F(UserSettingsTest, DefaultFileOfEachBuildReadsBack) {
  struct Case {
    const char* build;
    int cadType;
    const UserSetDefaults* defaults;
    const char* cadElement;
    const char* key;
    int saveType;
    int chooseNumber;
    std::wstring separator2;
  } cases[] = {
      {"shared CATIA", 6, &kSharedUserSetDefaults, "CATIA", "CATIAIsFirst", 0, 2, L"_"},
      {"shared other number", 0, &kSharedUserSetDefaults, "SolidWorks", "SWIsFirst", 0, 2, L"_"},
      {"acadplug", 7, &kAddInUserSetDefaults, "AutoCAD", "ATCADIsFirst", -1, 0, L"_"},
      {"proeplug", 2, &kAddInUserSetDefaults, "ProE", "PROEIsFirst", -1, 0, L"_"},
      {"nxplug", 4, &kAddInUserSetDefaults, "UG", "UGIsFirst", -1, 0, L"_"},
      {"caxaplug", 5, &kCaxaUserSetDefaults, "CAXA", "CAXAIsFirst", -1, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build);
    const std::string path = Ansi(PlainPath());
    // An existing file is written first, so WriteDefaultUserSet has to delete and replace it.
    WritePlain(PlainPath(), "an older file");
    ASSERT_TRUE(WriteDefaultUserSet(path.c_str(), c.cadType, *c.defaults));

    // The file as written: GBK bytes, declared gb2312, root "Set", only this CAD's elements.
    const std::string bytes = ReadBytes(PlainPath());
    // Position 0 shows that the declaration is the very first thing in the file.
    EXPECT_EQ(0u, bytes.find("<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"yes\" ?>"));
    EXPECT_NE(std::string::npos, bytes.find("<Set>"));
    EXPECT_NE(std::string::npos, bytes.find(G("<方式1>")));
    EXPECT_NE(std::string::npos, bytes.find("<" + std::string(c.cadElement) + ">"));
    EXPECT_NE(std::string::npos, bytes.find("<" + std::string(c.key) + ">Yes</"));
    EXPECT_NE(std::string::npos, bytes.find("<FileName>uninitialized </FileName>"));
    // Checks every CAD name from 1 to 7 and skips only the name this case expects, so no other
    // CAD's choice element was written.
    for (int other = 1; other <= 7; ++other) {
      const std::string name = CadTypeName(other).cadName;
      if (name != c.cadElement) {
        EXPECT_EQ(std::string::npos, bytes.find("<" + name + ">")) << name;
      }
    }

    CadUserSettings settings;
    ASSERT_TRUE(ReadUserSettings(path.c_str(), settings, c.cadType));
    EXPECT_EQ(c.saveType, settings.SaveType);
    // With the shared defaults, SaveType reads as 0 and SaveAdd as empty text. With the add-in
    // defaults, SaveType reads as unknown (-1) and SaveFolder holds "uninitialized".
    EXPECT_EQ(c.saveType == 0 ? L"" : L"uninitialized", settings.SaveFolder);
    ASSERT_EQ(3u, settings.NamingModes.size());
    const NamingMode& m1 = settings.NamingModes[0];
    const NamingMode& m2 = settings.NamingModes[1];
    const NamingMode& m3 = settings.NamingModes[2];
    EXPECT_EQ(1, m1.Number);
    EXPECT_EQ(L"零件名称", m1.Field1);
    EXPECT_EQ(L"配置名称", m1.Field2);
    EXPECT_EQ(2, m2.Number);
    EXPECT_EQ(L"标准代号", m2.Field1);
    EXPECT_EQ(L"配置名称", m2.Field2);
    EXPECT_EQ(3, m3.Number);
    EXPECT_EQ(L"标记", m3.Field1);
    EXPECT_EQ(L"", m3.Field2);
    for (const NamingMode& m : settings.NamingModes) {
      EXPECT_EQ(c.separator2, m.Separator2);
      EXPECT_EQ(L"", m.Prefix);
      EXPECT_EQ(L"", m.Separator1);
      EXPECT_EQ(L"", m.Separator3);
      EXPECT_EQ(L"", m.Suffix);
    }
    EXPECT_EQ(c.chooseNumber, settings.ChooseNumber);
    EXPECT_EQ(L"uninitialized", settings.FileName);  // the trailing blank is dropped
    // The file holds kUninitialized rather than "Yes", so the reader yields false.
    EXPECT_FALSE(settings.IsLocalMakeModel);
    EXPECT_EQ(L"uninitialized", settings.DownPartPath);

    // The flag starts false, so true can only come from the "Yes" in the file.
    bool first = false;
    EXPECT_TRUE(ReadFirstRunFlag(path.c_str(), c.cadType, first, FirstRunReading::Shared));
    EXPECT_TRUE(first);
  }
}

// No SolidWorks element exists, so ReadCadNamingChoice fails quietly: ChooseNumber and FileName
// keep 9 and "before", while the other sections are still read and the call returns true.
TEST_F(UserSettingsTest, AnotherCadsFileKeepsTheNamingChoiceAsItWas) {
  const std::string path = Ansi(PlainPath());
  ASSERT_TRUE(WriteDefaultUserSet(path.c_str(), kCadCATIA));
  CadUserSettings settings;
  settings.ChooseNumber = 9;
  settings.FileName = L"before";
  EXPECT_TRUE(ReadUserSettings(path.c_str(), settings, kCadSolidWorks));
  EXPECT_EQ(9, settings.ChooseNumber);
  EXPECT_EQ(L"before", settings.FileName);
  EXPECT_EQ(0, settings.SaveType);
  EXPECT_EQ(3u, settings.NamingModes.size());
  // The file's own CAD reads its naming choice.
  CadUserSettings catia;
  EXPECT_TRUE(ReadUserSettings(path.c_str(), catia, kCadCATIA));
  EXPECT_EQ(2, catia.ChooseNumber);
  EXPECT_EQ(L"uninitialized", catia.FileName);
}

// The root is named Einstellungen and preceded by a comment. The readers and writers take the
// first element and do not check its name. The empty FormList leaves NamingModes empty without
// failing the read.
TEST_F(UserSettingsTest, EveryReaderAndWriterTakesTheFirstElementAsRoot) {
  const std::string path = Write(
      "<?xml version=\"1.0\" encoding=\"gb2312\" ?><!-- a note --><Einstellungen>"
      "<FileSaveOption><SaveType>CustomNet</SaveType><SaveAdd>\\\\server\\parts</SaveAdd></FileSaveOption>"
      "<FileNameForm><FormList/><CATIA><ChooseNumber>3</ChooseNumber><FileName>x</FileName></CATIA></FileNameForm>"
      "<Other><IsLocalMakeModel>Yes</IsLocalMakeModel><DownPartPath>C:\\d\\p.prt</DownPartPath>"
      "<CADIsFirst><CATIAIsFirst>Yes</CATIAIsFirst></CADIsFirst></Other></Einstellungen>");
  CadUserSettings settings;
  ASSERT_TRUE(ReadUserSettings(path.c_str(), settings, kCadCATIA));
  EXPECT_EQ(2, settings.SaveType);
  EXPECT_EQ(L"\\\\server\\parts", settings.SaveFolder);
  EXPECT_TRUE(settings.NamingModes.empty());
  EXPECT_EQ(3, settings.ChooseNumber);
  EXPECT_TRUE(settings.IsLocalMakeModel);
  EXPECT_EQ(L"C:\\d\\p.prt", settings.DownPartPath);

  EXPECT_TRUE(ClearFirstRunFlag(path.c_str(), "CATIAIsFirst"));
  EXPECT_TRUE(WriteDownPartPath(path.c_str(), "DownPartPath", "E:\\new.prt"));
  bool first = true;
  EXPECT_TRUE(ReadFirstRunFlag(path.c_str(), kCadCATIA, first, FirstRunReading::Shared));
  EXPECT_FALSE(first);
  // Resetting settings shows that the new path comes from this read, not from the earlier one.
  settings = {};
  ReadUserSettings(path.c_str(), settings, kCadCATIA);
  EXPECT_EQ(L"E:\\new.prt", settings.DownPartPath);
  EXPECT_NE(std::string::npos, ReadBytes(PlainPath()).find("<Einstellungen>"));
}

// A missing file returns false before any field is set, so SaveType keeps its freshly constructed
// value of -1.
TEST_F(UserSettingsTest, MissingPartsOfTheFileStopTheReaderWhereTheyAre) {
  CadUserSettings settings;
  EXPECT_FALSE(ReadUserSettings(Ansi(PlainPath(L"none")).c_str(), settings, 1));
  EXPECT_EQ(-1, settings.SaveType);

  std::string path = Write("<Set><FileSaveOption><SaveType>CustomLocal</SaveType></FileSaveOption></Set>");
  EXPECT_FALSE(ReadUserSettings(path.c_str(), settings, 1));
  EXPECT_EQ(1, settings.SaveType);  // read before "FileNameForm" was missed

  // An unparsable file also returns false. ReadUserSettings shows no message for it, unlike
  // ReadFirstRunFlag.
  path = Write("not xml at all");
  settings = {};
  EXPECT_FALSE(ReadUserSettings(path.c_str(), settings, 1));
  EXPECT_TRUE(ScriptedUser::messageBoxes().empty());  // no message from this reader
}

// SaveTypeOf is exact and case-sensitive. For mode numbers, "0", empty text, "abc" and a missing
// number element all parse to 0 and so read as -1.
TEST_F(UserSettingsTest, SaveTypeTextsAndModeNumbers) {
  struct SaveCase {
    const wchar_t* text;
    int type;
  } saves[] = {{L"LocalAssembly", 0}, {L"CustomLocal", 1}, {L"CustomNet", 2},
               {L"customlocal", -1},  {L"", -1},          {L"uninitialized", -1}};
  for (const SaveCase& c : saves) EXPECT_EQ(c.type, SaveTypeOf(c.text)) << c.text;

  struct ModeCase {
    const char* number;
    int value;
  } modes[] = {{"<编号>0</编号>", -1}, {"<编号></编号>", -1}, {"<编号>abc</编号>", -1},
               {"<编号>12</编号>", 12}, {"", -1}};
  std::string list;
  // G gives the GBK bytes that the file holds for the Chinese element names.
  for (const ModeCase& c : modes) list += G(("<m>" + std::string(c.number) + "<字段1>f</字段1></m>").c_str());
  const std::string path = Write("<Set><FileSaveOption/><FileNameForm><FormList>" + list +
                                 "text between<!-- c --></FormList></FileNameForm><Other/></Set>");
  CadUserSettings settings;
  ASSERT_TRUE(ReadUserSettings(path.c_str(), settings, 1));
  // The text and the comment after the modes add no entries, because only sibling elements are
  // visited.
  ASSERT_EQ(std::size(modes), settings.NamingModes.size());
  for (size_t i = 0; i < std::size(modes); ++i) {
    EXPECT_EQ(modes[i].value, settings.NamingModes[i].Number) << modes[i].number;
    EXPECT_EQ(L"f", settings.NamingModes[i].Field1);
  }
}

// Each content ("not xml", an unclosed "<Set><Other>", an empty file) fails to load.
// ReadFirstRunFlag then returns false, shows exactly one message box, and leaves first false
// because Shared mode reset it at entry.
TEST_F(UserSettingsTest, ACorruptCopyShowsTheRepairMessage) {
  for (const char* content : {"not xml", "<Set><Other>", ""}) {
    SCOPED_TRACE(content);
    // Clearing the recorded boxes before each case makes the count of one belong to this case
    // only.
    ScriptedUser::reset();
    ScriptedUser::activate();
    const std::string path = Write(content);
    bool first = true;
    EXPECT_FALSE(ReadFirstRunFlag(path.c_str(), kCadCATIA, first, FirstRunReading::Shared));
    EXPECT_FALSE(first);
    const auto boxes = ScriptedUser::messageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"配置文件已损坏，请修复！", boxes[0].text);
    EXPECT_EQ(L"Vantor", boxes[0].caption);
  }
  // A missing copy (an encrypted file that could not be decrypted) too.
  ScriptedUser::reset();
  ScriptedUser::activate();
  // A plain file stands where the encrypted container is expected. ReadEncryptedFile returns false
  // and exactly one box is recorded, as for a corrupt copy.
  const std::wstring encrypted = CfgDir() + L"\\CatiaUserSet.xml";
  WritePlain(encrypted, "plain, not a container");
  bool first = true;
  EXPECT_FALSE(ReadEncryptedFile(encrypted, [&](const char* copy) {
    return ReadFirstRunFlag(copy, kCadCATIA, first, FirstRunReading::Shared);
  }));
  EXPECT_EQ(1u, ScriptedUser::messageBoxes().size());
}

// Shared mode returns true whenever CADIsFirst exists: a missing UG key reads as false. AddIn mode
// returns false for a missing key and leaves the flag at its starting value. Every file here
// loads, so no message box appears.
TEST_F(UserSettingsTest, FirstRunReadingOfTheSharedAndTheAddInBuilds) {
  struct Case {
    const char* other;
    FirstRunReading reading;
    bool result;
    int flag;  // -1: left as it was
  } cases[] = {
      {"<CADIsFirst><UGIsFirst>Yes</UGIsFirst></CADIsFirst>", FirstRunReading::Shared, true, 1},
      {"<CADIsFirst><UGIsFirst>No</UGIsFirst></CADIsFirst>", FirstRunReading::Shared, true, 0},
      {"<CADIsFirst><SWIsFirst>Yes</SWIsFirst></CADIsFirst>", FirstRunReading::Shared, true, 0},
      {"", FirstRunReading::Shared, false, 0},
      {"<CADIsFirst><UGIsFirst>Yes</UGIsFirst></CADIsFirst>", FirstRunReading::AddIn, true, 1},
      {"<CADIsFirst><UGIsFirst>No</UGIsFirst></CADIsFirst>", FirstRunReading::AddIn, true, 0},
      {"<CADIsFirst><SWIsFirst>Yes</SWIsFirst></CADIsFirst>", FirstRunReading::AddIn, false, -1},
      {"", FirstRunReading::AddIn, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.other) + (c.reading == FirstRunReading::AddIn ? " add-in" : " shared"));
    const std::string path = Write(std::string("<Set><Other>") + c.other + "</Other></Set>");
    bool flag = true;
    EXPECT_EQ(c.result, ReadFirstRunFlag(path.c_str(), kCadUG, flag, c.reading));
    // -1 and 1 both expect true, because the starting value is true; 0 expects false.
    EXPECT_EQ(c.flag == -1 ? true : c.flag == 1, flag);
  }
  EXPECT_TRUE(ScriptedUser::messageBoxes().empty());
}

// The key goes from "Yes" to "No". A second clear still returns true and saves. An unknown key
// returns false and leaves the bytes unchanged. A missing file returns false and is not created.
TEST_F(UserSettingsTest, ClearFirstRunFlag) {
  const std::string path = Ansi(PlainPath());
  ASSERT_TRUE(WriteDefaultUserSet(path.c_str(), kCadInventor));
  EXPECT_TRUE(ClearFirstRunFlag(path.c_str(), "IVTIsFirst"));
  bool first = true;
  EXPECT_TRUE(ReadFirstRunFlag(path.c_str(), kCadInventor, first, FirstRunReading::Shared));
  EXPECT_FALSE(first);
  EXPECT_NE(std::string::npos, ReadBytes(PlainPath()).find("<IVTIsFirst>No</IVTIsFirst>"));
  // "No" stays "No" and the file is saved as it is.
  EXPECT_TRUE(ClearFirstRunFlag(path.c_str(), "IVTIsFirst"));
  EXPECT_NE(std::string::npos, ReadBytes(PlainPath()).find("<IVTIsFirst>No</IVTIsFirst>"));
  // Another key, or no file: false and nothing saved.
  const std::string before = ReadBytes(PlainPath());
  EXPECT_FALSE(ClearFirstRunFlag(path.c_str(), "SWIsFirst"));
  EXPECT_EQ(before, ReadBytes(PlainPath()));
  EXPECT_FALSE(ClearFirstRunFlag(Ansi(PlainPath(L"none")).c_str(), "IVTIsFirst"));
  EXPECT_FALSE(pb::pathExists(PlainPath(L"none")));
}

// The path contains GBK text and a space and must read back unchanged. The same writer also sets
// IsLocalMakeModel, because it takes any element name under Other.
TEST_F(UserSettingsTest, WriteDownPartPath) {
  const std::string path = Ansi(PlainPath());
  ASSERT_TRUE(WriteDefaultUserSet(path.c_str(), kCadSolidWorks));
  const std::string downPath = G("D:\\下载\\GB70 M6x20.SLDPRT");
  EXPECT_TRUE(WriteDownPartPath(path.c_str(), "DownPartPath", downPath.c_str()));
  EXPECT_TRUE(WriteDownPartPath(path.c_str(), "IsLocalMakeModel", "Yes"));
  CadUserSettings settings;
  ASSERT_TRUE(ReadUserSettings(path.c_str(), settings, kCadSolidWorks));
  EXPECT_EQ(L"D:\\下载\\GB70 M6x20.SLDPRT", settings.DownPartPath);
  EXPECT_TRUE(settings.IsLocalMakeModel);

  // An element emptied by an earlier write gets a text again.
  EXPECT_TRUE(WriteDownPartPath(path.c_str(), "DownPartPath", ""));
  EXPECT_NE(std::string::npos, ReadBytes(PlainPath()).find("<DownPartPath></DownPartPath>"));
  // After reloading, the emptied element has no text child, so this write goes through the branch
  // that inserts one.
  EXPECT_TRUE(WriteDownPartPath(path.c_str(), "DownPartPath", "C:\\again.prt"));
  settings = {};
  ReadUserSettings(path.c_str(), settings, kCadSolidWorks);
  EXPECT_EQ(L"C:\\again.prt", settings.DownPartPath);

  const std::string before = ReadBytes(PlainPath());
  // An unknown element name returns false and leaves the file byte for byte as it was. A missing
  // file also returns false.
  EXPECT_FALSE(WriteDownPartPath(path.c_str(), "NoSuchElement", "x"));
  EXPECT_EQ(before, ReadBytes(PlainPath()));
  EXPECT_FALSE(WriteDownPartPath(Ansi(PlainPath(L"none")).c_str(), "DownPartPath", "x"));
}

// Each helper runs the reader or writer on a plain copy.
TEST_F(UserSettingsTest, TheDriversRoundOnTheEncryptedFile) {
  // New file, first run, clear the key, record the download, as a driver does.
  const std::wstring encrypted = CfgDir() + L"\\CatiaUserSet.xml";
  ASSERT_TRUE(CreateEncryptedFile(encrypted, [](const char* copy) {
    return WriteDefaultUserSet(copy, kCadCATIA);
  }));
  EXPECT_NE(std::string::npos, ReadContainer(encrypted).find("<CATIAIsFirst>Yes<"));
  EXPECT_TRUE(ChangeEncryptedFile(encrypted, [](const char* copy) {
    return ClearFirstRunFlag(copy, "CATIAIsFirst");
  }));
  EXPECT_TRUE(ChangeEncryptedFile(encrypted, [](const char* copy) {
    return WriteDownPartPath(copy, "DownPartPath", "C:\\parts\\a.CATPart");
  }));
  bool first = true;
  CadUserSettings settings;
  // Joining the two readers with && means the settings are read only after the flag read succeeds.
  EXPECT_TRUE(ReadEncryptedFile(encrypted, [&](const char* copy) {
    return ReadFirstRunFlag(copy, kCadCATIA, first, FirstRunReading::Shared) &&
           ReadUserSettings(copy, settings, kCadCATIA);
  }));
  EXPECT_FALSE(first);
  EXPECT_EQ(L"C:\\parts\\a.CATPart", settings.DownPartPath);
  // An empty cache directory shows that no plain copy is left behind after these calls.
  EXPECT_TRUE(pb::findFiles(CacheDir()).empty());
}

}  // namespace
