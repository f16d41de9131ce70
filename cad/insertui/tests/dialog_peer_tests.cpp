// A second process drives CommonInsertSetting and CommonFristSetting through
// the scripted-user file, finding both exports by name in the library.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dialog_test_fixture.h"
#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "tests/support/qt_wait.h"
#include "testsupport.h"

namespace pb = platform::base;
using insertui_test::DialogTest;

namespace {

// The test's temp folder, drive D: and scripted-user file reach the peer only through the
// environment variables that RunPeer sets, so the peer reads and writes the same files the test
// checks.
class DialogPeerTest : public DialogTest {
 protected:
  // Runs the peer with a script; returns what it wrote.
  std::string RunPeer(const nlohmann::json& script, const std::wstring& arguments) {
    const std::string scriptPath = temp_.str() + "/script.json";
    const std::string out = temp_.str() + "/out.txt";
    // A stale output file is removed first, so a peer that never writes leaves the returned text
    // empty instead of an earlier run's result.
    std::filesystem::remove(out);
    std::ofstream(scriptPath) << script.dump();
    // The peer inherits these variables when startProcess runs, so they are set before it starts.
    kvxtest::ScopedEnv scripted("KVX_SCRIPTED_USER", scriptPath);
    kvxtest::ScopedEnv appData("KVX_APPDATA", temp_.str() + "/appdata");
    kvxtest::ScopedEnv driveD("KVX_DRIVE_D", DriveD());
    std::wstring folder = pb::programPath();
    folder = pb::folderOf(folder);
    // The peer is looked for beside the test program; its path and the output path are quoted as
    // whole arguments.
    const int pid = pb::startProcess(L"\"" + folder + L"\\insertui_dialog_peer\" " + arguments + L" \"" +
                                     pb::utf8ToWide(out) + L"\"");
    EXPECT_NE(0, pid);
    int exitCode = -1;
    // Waits at most 60000 ms; exit code 0 means the peer loaded the library, found the export and
    // wrote its file (it returns 2, 3 or 4 otherwise).
    EXPECT_TRUE(pb::waitProcess(pid, 60000, &exitCode));
    EXPECT_EQ(0, exitCode);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::wstring Quoted(const std::wstring& path) const { return L"\"" + path + L"\""; }
  std::string Log() const { return temp_.str() + "/records.jsonl"; }
};

}  // namespace

TEST_F(DialogPeerTest, AnotherProcessDrivesBothExportsThroughTheScriptFile) {
  // The file starts as LocalAssembly with an empty folder, so the saved custom-local type and
  // folder below can only come from the nested settings dialog.
  WriteUserSet("LocalAssembly", L"");
  // Third target, through the settings dialog, which saves a local folder.
  const nlohmann::json insertScript = {
      {"dialogs",
       {{{"id", 16000}, {"class", "CInsertDlg"}, {"actions", {{{"pick", 2126}}, {{"press", 1250}}, {{"press", 1249}}}}},
        {{"id", 16001},
         {"class", "CSettingDlg"},
         {"actions",
          {{{"pick", 16005}}, {{"type", 16011}, {"text", "D:\\零件\\新"}}, {{"press", 1252}}}}}}},
      {"log", Log()}};
  const std::wstring files = Quoted(UserSetPath()) + L" " + Quoted(BomPath());
  // "0 2": the insert dialog returned 0 and the chosen pointer was the peer's table entry at index
  // 2, the third of the names it builds for count 3.
  EXPECT_EQ("0 2", RunPeer(insertScript, L"insert 3 " + files));
  const clientcfg::CadUserSettings saved = ReadUserSet();
  EXPECT_EQ(clientcfg::kSaveCustomLocal, saved.SaveType);
  EXPECT_EQ(L"D:\\零件\\新", saved.SaveFolder);
  // The folder typed into 16011 has been created under the folder that stands for drive D:.
  EXPECT_TRUE(std::filesystem::is_directory(DriveD() + "/零件/新"));

  // The settings dialog on its own, cancelled: nothing changes.
  const std::string before = Bytes(UserSetPath());
  // Radio 16009 is picked and then cancel (1253) is pressed; CommonFristSetting gives 1 for
  // anything but IDOK, and the unchanged bytes show that picking a radio alone writes nothing.
  const nlohmann::json settingScript = {
      {"dialogs", {{{"id", 16001}, {"actions", {{{"pick", 16009}}, {{"press", 1253}}}}}}}, {"log", Log()}};
  EXPECT_EQ("1", RunPeer(settingScript, L"setting " + files));
  EXPECT_EQ(before, Bytes(UserSetPath()));

  // The peer's scripted user recorded the three dialogs, innermost first.
  std::ifstream log(Log());
  std::vector<std::pair<std::string, int>> dialogs;
  // Each line of the log is one JSON record; only "dialog" events that carry a result, one per
  // closed dialog, are collected.
  for (std::string line; std::getline(log, line);) {
    const auto record = nlohmann::json::parse(line);
    if (record.value("event", "") == "dialog" && record.contains("result"))
      dialogs.emplace_back(record.value("class", ""), record.value("result", -1));
  }
  // The nested settings dialog and the insert dialog, both ended with OK, record 1; the standalone
  // settings dialog, cancelled, records 2.
  const std::vector<std::pair<std::string, int>> expected{{"CSettingDlg", 1}, {"CInsertDlg", 1}, {"CSettingDlg", 2}};
  EXPECT_EQ(expected, dialogs);
}
