// The steps before every insertion, on each CAD's profile: the job, the user
// settings (new, first run due, done, undecryptable), the first-run dialog
// once, and the download path; encrypted files as the components find them.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/insert_job.h"
#include "cad/clientcfg/insert_preamble.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "clientcfg_test_util.h"
#include "platform/base/files.h"
#include "platform/ui/scripted_user.h"

namespace pb = platform::base;
using namespace clientcfg;
using clientcfg_test::ClientCfgTest;
using clientcfg_test::G;
using platform::ui::ScriptedUser;

namespace {

TEST(InsertRoadProfile, EachCadsRoad) {
  struct Case {
    int cadType;
    const wchar_t* userSet;
    const wchar_t* bom;
    const char* key;
    const UserSetDefaults* defaults;
    FirstRunReading reading;
    int jobNotLoaded;
  } cases[] = {
      {1, L"SwUserSet.xml", L"SwCustomBom.xml", "SWIsFirst", &kSharedUserSetDefaults, FirstRunReading::Shared, 8},
      {3, L"IvtUserSet.xml", L"IvtCustomBom.xml", "IVTIsFirst", &kSharedUserSetDefaults, FirstRunReading::Shared, 8},
      {6, L"CatiaUserSet.xml", L"CatiaCustomBom.xml", "CATIAIsFirst", &kSharedUserSetDefaults,
       FirstRunReading::Shared, 8},
      {7, L"AtCadUserSet.xml", L"AtCadCustomBom.xml", "ATCADIsFirst", &kAddInUserSetDefaults, FirstRunReading::AddIn,
       8},
      {2, L"ProEUserSet.xml", L"ProeCustomBom.xml", "PROEIsFirst", &kAddInUserSetDefaults, FirstRunReading::AddIn, 8},
      {4, L"UGUserSet.xml", L"UGCustomBom.xml", "UGIsFirst", &kAddInUserSetDefaults, FirstRunReading::AddIn, 8},
      {5, L"CaxaUserSet.xml", L"CaxaCustomBom.xml", "CAXAIsFirst", &kCaxaUserSetDefaults, FirstRunReading::AddIn, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cadType);
    const InsertRoadProfile p = InsertRoadProfileOf(c.cadType);
    EXPECT_EQ(c.cadType, p.cadType);
    EXPECT_STREQ(c.userSet, p.userSetFile);
    EXPECT_STREQ(c.bom, p.customBomFile);
    EXPECT_STREQ(c.key, p.firstRunKey);
    EXPECT_STREQ("DownPartPath", p.downPathElement);
    EXPECT_STREQ(c.defaults->saveType, p.defaults.saveType);
    EXPECT_STREQ(c.defaults->saveAdd, p.defaults.saveAdd);
    EXPECT_STREQ(c.defaults->chooseNumber, p.defaults.chooseNumber);
    EXPECT_STREQ(c.defaults->separator2, p.defaults.separator2);
    EXPECT_EQ(c.reading, p.firstRunReading);
    EXPECT_EQ(c.jobNotLoaded, p.jobNotLoaded);
  }
  for (int other : {0, 8, -1}) {
    EXPECT_EQ(0, InsertRoadProfileOf(other).cadType);
    EXPECT_EQ(nullptr, InsertRoadProfileOf(other).userSetFile);
  }
}

const wchar_t* const kJobDownPath = L"D:\\下载\\GB70 M6x20.prt";

class InsertPreambleTest : public ClientCfgTest {
 protected:
  std::wstring UserSet(const InsertRoadProfile& p) const { return CfgDir() + L"\\" + p.userSetFile; }
  void WriteJob() {
    CadInsertInfo job;
    job.DownPath = kJobDownPath;
    job.PartName = L"内六角螺钉";
    job.ConfigName = L"M6x20";
    job.StandardCode = L"GB/T 70.1";
    job.Mark = L"M6";
    ASSERT_TRUE(WriteInsertJob(job));
  }
  // A settings file of the shared defaults, whose first-run key reads "Yes"
  // or "No" and whose DownPartPath reads "old".
  void WriteUserSet(const InsertRoadProfile& p, bool firstRunDue) {
    ASSERT_TRUE(CreateEncryptedFile(UserSet(p), [&](const char* plain) {
      return WriteDefaultUserSet(plain, p.cadType) && (firstRunDue || ClearFirstRunFlag(plain, p.firstRunKey)) &&
             WriteDownPartPath(plain, "DownPartPath", "old");
    }));
  }
  // The settings file read back; false when it cannot be read.
  bool ReadBack(const InsertRoadProfile& p, CadUserSettings& settings, bool& firstRunDue) {
    return ReadEncryptedFile(UserSet(p), [&](const char* plain) {
      return ReadUserSettings(plain, settings, p.cadType) &&
             ReadFirstRunFlag(plain, p.cadType, firstRunDue, FirstRunReading::Shared);
    });
  }
  int CopiesInCache() const {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(temp_.path()))
      if (e.path().filename().string().find("_UnEnc") != std::string::npos) ++n;
    return n;
  }
};

TEST_F(InsertPreambleTest, EachRoadOnNewDueDoneAndUnreadableSettingsAndOnAMissingJob) {
  enum class Settings { Missing, FirstRunDue, Done, Undecryptable };
  const wchar_t* const kDown = kJobDownPath;
  struct Situation {
    const char* name;
    bool job;                  // IstCADInfo.xml is there
    bool refused;              // the job loader refuses the job
    bool stopAfterJob;         // the caller's step after the job says stop (a driver's failed attach)
    Settings settings;
    bool dialog;               // the first-run dialog shows
    const wchar_t* downPath;   // DownPartPath afterwards; null: the file is as before (or still missing)
    bool newFile;              // the file afterwards is the road's new file
    int messages;              // message boxes shown
  } situations[] = {
      {"first run: no settings file", true, false, false, Settings::Missing, true, kDown, true, 0},
      {"first run due in an existing file", true, false, false, Settings::FirstRunDue, true, kDown, false, 0},
      {"existing settings", true, false, false, Settings::Done, false, kDown, false, 0},
      // The reader reports the file; nothing changes it, and the insertion
      // goes on with what the settings then hold.
      {"undecryptable settings", true, false, false, Settings::Undecryptable, false, nullptr, false, 1},
      // A missing job reads as an empty one: its empty download path is stored.
      {"missing job", false, false, false, Settings::Done, false, L"", false, 0},
      {"job refused by the loader", true, true, false, Settings::Missing, false, nullptr, false, 0},
      {"stopped after the job", true, false, true, Settings::Missing, false, nullptr, false, 0},
  };
  // A driver, the AutoCAD add-in, and the add-ins woken by a message (CAXA's
  // new file differs from the others').
  struct Road {
    const char* name;
    int cadType;
    int newSaveType;              // SaveType of the road's new file
    const wchar_t* newSeparator;  // separator 2 of its naming modes
  } roads[] = {
      {"CATIA driver", kCadCATIA, kSaveLocalAssembly, L"_"},
      {"AutoCAD add-in", kCadAutoCAD, kSaveUnknown, L"_"},
      {"UG NX add-in", kCadUG, kSaveUnknown, L"_"},
      {"CAXA add-in", kCadCAXA, kSaveUnknown, L""},
  };
  for (const Road& road : roads) {
    const InsertRoadProfile profile = InsertRoadProfileOf(road.cadType);
    for (const Situation& s : situations) {
      SCOPED_TRACE(std::string(road.name) + ", " + s.name);
      ScriptedUser::reset();
      ScriptedUser::activate();
      std::filesystem::remove_all(temp_.path() / "appdata");
      if (s.job) WriteJob();
      switch (s.settings) {
        case Settings::Missing: break;
        case Settings::FirstRunDue: WriteUserSet(profile, true); break;
        case Settings::Done: WriteUserSet(profile, false); break;
        case Settings::Undecryptable: WritePlain(UserSet(profile), "not a container"); break;
      }
      const bool existed = s.settings != Settings::Missing;
      const std::string before = existed ? ReadBytes(UserSet(profile)) : std::string();

      InsertPreambleSteps steps;
      int dialogs = 0, afterJob = 0, afterDownPath = 0;
      if (s.refused) {
        steps.loadJob = [&](CadInsertInfo& job, InsertJobPaths& paths) {
          return LoadInsertJob(job, profile.customBomFile, profile.userSetFile, paths) + 1;
        };
      }
      steps.afterJobLoaded = [&](const InsertPreamble& p) {
        ++afterJob;
        EXPECT_EQ(Ansi(UserSet(profile)), p.userSetPath());
        EXPECT_EQ(Ansi(CfgDir() + L"\\" + profile.customBomFile), p.customBomPath());
        return s.stopAfterJob ? 4 : 0;
      };
      steps.firstRunDialog = [&](const InsertPreamble& p) {
        ++dialogs;
        // The key is cleared before the dialog shows.
        CadUserSettings settings;
        bool due = true;
        EXPECT_TRUE(ReadBack(profile, settings, due));
        EXPECT_FALSE(due);
        EXPECT_EQ(G("内六角螺钉"), p.partName());
        EXPECT_EQ(G("M6x20"), p.configName());
        EXPECT_EQ(G("GB/T 70.1"), p.standardCode());
        EXPECT_EQ(G("M6"), p.mark());
      };
      steps.afterDownPath = [&](const InsertPreamble&) { ++afterDownPath; };

      InsertPreamble preamble;
      const int expected = s.refused ? profile.jobNotLoaded : s.stopAfterJob ? 4 : 0;
      EXPECT_EQ(expected, preamble.Run(profile, steps));
      EXPECT_EQ(s.refused ? 0 : 1, afterJob);
      EXPECT_EQ(s.dialog ? 1 : 0, dialogs);
      EXPECT_EQ(s.dialog, preamble.firstRun());
      EXPECT_EQ(expected == 0 ? 1 : 0, afterDownPath);
      EXPECT_EQ(static_cast<size_t>(s.messages), ScriptedUser::messageBoxes().size());
      if (s.messages) {
        EXPECT_EQ(L"配置文件已损坏，请修复！", ScriptedUser::messageBoxes()[0].text);
      }

      if (!s.downPath) {
        if (existed) {
          EXPECT_EQ(before, ReadBytes(UserSet(profile)));
        } else {
          EXPECT_FALSE(pb::fileExists(UserSet(profile)));
        }
      } else {
        CadUserSettings settings;
        bool due = true;
        ASSERT_TRUE(ReadBack(profile, settings, due));
        EXPECT_FALSE(due);
        EXPECT_EQ(s.downPath, settings.DownPartPath);
        // A file that was there is kept (the shared defaults it was written
        // with read as LocalAssembly); a new one holds the road's defaults.
        EXPECT_EQ(s.newFile ? road.newSaveType : kSaveLocalAssembly, settings.SaveType);
        ASSERT_EQ(3u, settings.NamingModes.size());
        EXPECT_EQ(s.newFile ? road.newSeparator : L"_", settings.NamingModes[0].Separator2);
      }
      EXPECT_EQ(0, CopiesInCache());
    }
  }
}

// The plain copies that a killed load or edit left in the cache folder, and
// what their killed writers left beside them, go when the next insertion
// starts, on every road and whichever file they were copies of. Nothing else
// there goes: other names, a folder or a link at a copy's name (and what it
// points to). While a working copy is alive (in any process: the lock is
// another descriptor's, as another process's would be) nothing goes.
TEST_F(InsertPreambleTest, CopiesThatKilledOperationsLeftGoWhenTheNextInsertionStarts) {
  namespace fs = std::filesystem;
  const fs::path elsewhere = temp_.path() / "elsewhere.xml";
  std::ofstream(elsewhere) << "another part's file";
  const std::string left[] = {"IstCADInfo_UnEnc", "SwUserSet_UnEnc", "CatiaCustomBom_UnEnc",
                              "IstCADInfo_UnEnc.~12345-0123456789abcdef.tmp", "UGUserSet_UnEnc.partial-a1B2c3"};
  const std::string kept[] = {"notes.txt", "_UnEnc", "IstCADInfo_UnEnc.bak", "IstCADInfo_UnEncrypted",
                              "IstCADInfo_UnEnc.partial-1", "IstCADInfo_UnEnc.~12345-0123456789abcdef"};
  for (const int cadType : {kCadSolidWorks, kCadInventor, kCadCATIA, kCadAutoCAD, kCadProE, kCadUG, kCadCAXA}) {
    SCOPED_TRACE(cadType);
    fs::remove_all(temp_.path() / "appdata");
    WriteJob();
    const fs::path cache = pb::toHostPath(CacheDir());
    for (const std::string& name : left) std::ofstream(cache / name) << "<CADInfo>plain</CADInfo>";
    for (const std::string& name : kept) std::ofstream(cache / name) << "kept";
    fs::create_directory(cache / "Folder_UnEnc");
    std::ofstream(cache / "Folder_UnEnc" / "inside.txt") << "kept";
    fs::create_symlink(elsewhere, cache / "Link_UnEnc");
    {
      WorkingCopy live(CfgDir() + L"\\SwUserSet.xml");
      EXPECT_EQ(0, RemoveLeftWorkingCopies());
      for (const std::string& name : left) EXPECT_TRUE(fs::exists(cache / name)) << name;
    }

    InsertPreamble preamble;
    EXPECT_EQ(0, preamble.Run(InsertRoadProfileOf(cadType)));
    for (const std::string& name : left) EXPECT_FALSE(fs::exists(cache / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(cache / name)) << name;
    EXPECT_TRUE(fs::exists(cache / "Folder_UnEnc" / "inside.txt"));
    EXPECT_TRUE(fs::is_symlink(cache / "Link_UnEnc"));
    EXPECT_TRUE(fs::exists(elsewhere));
  }
}

}  // namespace
