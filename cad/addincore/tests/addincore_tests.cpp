// The shared insert handling with callbacks in place of a CAD: the per-CAD
// profiles, the settings bootstrap, the guard against a nested handling and
// the handling of settings files that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>

#include "cad/addincore/addin_insert.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/insertui/insert_dlg.h"
#include "cad/insertui/setting_dlg.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/cad_road.h"

namespace {

namespace pu = platform::ui;
using addincore::AddinProfileOf;

TEST(AddinProfile, EachAddinsFilesKeysAndDefaults) {
  struct Case {
    int cadType;
    const wchar_t* bom;
    const wchar_t* userSet;
    const char* key;
    const char* separator2;
  } cases[] = {
      {5, L"CaxaCustomBom.xml", L"CaxaUserSet.xml", "CAXAIsFirst", ""},
      {2, L"ProeCustomBom.xml", L"ProEUserSet.xml", "PROEIsFirst", "_"},
      {4, L"UGCustomBom.xml", L"UGUserSet.xml", "UGIsFirst", "_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cadType);
    auto p = AddinProfileOf(c.cadType);
    EXPECT_EQ(c.cadType, p.cadType);
    EXPECT_STREQ(c.bom, p.customBomFile);
    EXPECT_STREQ(c.userSet, p.userSetFile);
    EXPECT_STREQ(c.key, p.firstRunKey);
    EXPECT_STREQ("DownPartPath", p.downPathElement);
    EXPECT_STREQ(c.separator2, p.defaults.separator2);
    EXPECT_STREQ("uninitialized ", p.defaults.saveType);
    EXPECT_STREQ("uninitialized ", p.defaults.chooseNumber);
  }
  for (int other : {0, 1, 3, 6, 7, 99}) {
    EXPECT_EQ(0, AddinProfileOf(other).cadType);
    EXPECT_EQ(nullptr, AddinProfileOf(other).userSetFile);
  }
}

class AddinInsert : public ::testing::Test {
 protected:
  void SetUp() override {
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
  }
  void TearDown() override { pu::ScriptedUser::reset(); }
  std::wstring UserSet() const { return road_.settingsFile(L"UGUserSet.xml"); }
  // The insert job of a part downloaded to `downPath`.
  void WriteJob(const std::wstring& downPath) {
    clientcfg::CadInsertInfo job;
    job.DownPath = downPath;
    road_.writeInsertJob(job);
  }
  // A settings file as the given plain XML.
  void WriteUserSet(const std::string& plain) { road_.writeSettingsFile(L"UGUserSet.xml", plain); }
  static void WritePlain(const std::wstring& path, const std::string& bytes) {
    ASSERT_TRUE(platform::base::writeFileAtomically(path, bytes));
  }
  static std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    platform::base::readFile(path, bytes);
    return bytes;
  }
  int copiesInCache() const {
    int n = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(road_.root().path()))
      if (e.path().filename().string().find("_UnEnc") != std::string::npos) ++n;
    return n;
  }

  kvxtest::CadRoad road_;
  addincore::AddinProfile profile_ = AddinProfileOf(4);
  int runs_ = 0;
  bool lastChoiceNull_ = false;
  addincore::InsertSteps steps_{
      [](std::vector<std::wstring>&) { return 0; },  // no targets: open on its own
      [this](const addincore::InsertContext& context, const std::wstring* choice) {
        ++runs_;
        lastChoiceNull_ = choice == nullptr;
        EXPECT_EQ(platform::base::wideToGbk(UserSet()), context.userSetPath);
        return 7;
      }};
};

TEST_F(AddinInsert, ANestedMessageIsNotRunOnTheSameFiles) {
  WriteJob(L"D:\\a.prt");
  int inner = 0;
  addincore::InsertSteps steps = steps_;
  steps.runInsertion = [&](const addincore::InsertContext&, const std::wstring*) {
    ++runs_;
    EXPECT_TRUE(addincore::InsertHandlingRunning());
    inner = addincore::HandleInsertPartMessage(profile_, steps_);
    return 7;
  };
  // First run: the settings dialog is closed, then the part opens on its own.
  pu::ScriptedUser::answerDialog({insertui::IDD_SETTING_DLG, "", {pu::DialogAction::press(insertui::IDC_SETTING_CANCEL)}});
  EXPECT_EQ(7, addincore::HandleInsertPartMessage(profile_, steps));
  EXPECT_EQ(-2, inner);
  EXPECT_EQ(1, runs_);
  EXPECT_FALSE(addincore::InsertHandlingRunning());
  // And afterwards a message runs again, without the first-run dialog.
  EXPECT_EQ(7, addincore::HandleInsertPartMessage(profile_, steps_));
  EXPECT_EQ(2, runs_);
  EXPECT_TRUE(lastChoiceNull_);
  EXPECT_EQ(1u, pu::ScriptedUser::dialogs().size());
  EXPECT_EQ(0, copiesInCache());
}

TEST_F(AddinInsert, UnreadableSettingsSkipTheFirstRun) {
  WriteJob(L"D:\\a.prt");
  const std::string noKey =
      "<?xml version=\"1.0\" encoding=\"gb2312\" ?><Set><FileSaveOption/><FileNameForm/>"
      "<Other><DownPartPath>old</DownPartPath><CADIsFirst/></Other></Set>";
  struct Case {
    const char* name;
    bool underAnotherPassword;
    const char* downPath;  // in the file afterwards; null: the file is unchanged
  } cases[] = {
      // The key is missing: not a first run (no dialog), the handling goes on.
      {"no first-run key", false, "D:\\a.prt"},
      // The file cannot be decrypted: the reader's message, no first run, the
      // file stays as it is, and the insertion goes on with what it reads.
      {"another password", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    runs_ = 0;
    if (c.underAnotherPassword) {
      WritePlain(UserSet(), "not a container");
      // A copy an earlier run left behind, which would ask for the first run.
      WritePlain(road_.cacheFolder() + L"\\UGUserSet_UnEnc",
                 "<?xml version=\"1.0\" encoding=\"gb2312\" ?><Set><FileSaveOption/><FileNameForm/>"
                 "<Other><CADIsFirst><UGIsFirst>Yes</UGIsFirst></CADIsFirst></Other></Set>");
    } else {
      WriteUserSet(noKey);
    }
    const std::string before = ReadBytes(UserSet());
    EXPECT_EQ(7, addincore::HandleInsertPartMessage(profile_, steps_));
    EXPECT_TRUE(pu::ScriptedUser::dialogs().empty());
    EXPECT_EQ(1, runs_);
    if (c.downPath) {
      EXPECT_NE(std::string::npos, road_.readSettingsFile(L"UGUserSet.xml").find(std::string("<DownPartPath>") + c.downPath));
    } else {
      EXPECT_EQ(before, ReadBytes(UserSet()));
      ASSERT_EQ(1u, pu::ScriptedUser::messageBoxes().size());
      EXPECT_EQ(L"配置文件已损坏，请修复！", pu::ScriptedUser::messageBoxes()[0].text);
    }
    EXPECT_EQ(0, copiesInCache());
  }
}

}  // namespace
