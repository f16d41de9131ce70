// The add-in in the host program playing SolidWorks, as a real process:
// loaded through its class object from its registration, its commands run
// by name as the user picks them, the batch build leaving its markers, the
// parameter dialog answered by the scripted user, and the clean-up at exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "modeler/modelpanel/tests/modelpanel_test_util.h"
#include "platform/base/files.h"
#include "platform/base/profile.h"
#include "platform/cad/host/cad_host.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pc = platform::com;
namespace pw = platform::win;
using nlohmann::json;

namespace {

pw::HWND hostWindow(int pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    for (pw::HWND w : pw::topLevelWindows())
      if (pw::windowProcessId(w) == pid && pw::getProperty(w, platform::cad::kHostWindowProperty) != 0) return w;
    pw::pumpEvents(10);
  }
  return nullptr;
}

pw::LRESULT command(pw::HWND host, const std::string& name) {
  return pw::sendCopyData(host, nullptr, platform::cad::kHostCommandTag,
                          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
}

std::vector<std::string> operations(const json& state) {
  std::vector<std::string> out;
  for (const auto& call : state["calls"]) out.push_back(call["operation"].get<std::string>());
  return out;
}

}  // namespace

TEST(ModelPanelHost, RunsItsCommandsInTheHostProgram) {
  kvxtest::TempDir dir;
  const std::string registry = dir.str() + "/registry.json";
  const fs::path drive = dir.path() / "d";
  kvxtest::ScopedEnv registryEnv("KVX_REGISTRY_FILE", registry);
  kvxtest::ScopedEnv driveEnv("KVX_DRIVE_D", drive.string());
  // Registered as its installer does.
  modelpanel_test::ModuleLibrary module;
  ASSERT_EQ(module.call("DllRegisterServer"), pc::S_OK);

  const fs::path models = drive / "KVXModels";
  fs::create_directories(models / "springs");
  modelpanel_test::writeModel(models / "Gear.xml", {});
  modelpanel_test::writeModel(models / "Shaft.xml", {{"Length", 20}});
  modelpanel_test::writeModel(models / "springs" / "Spring.xml", {{"Pitch", 4}});
  // The parameter dialog of the module in the host: its settings beside it.
  const std::wstring settings = pb::fromHostPath(kvxtest::binPath("XmlPath.ini"));
  std::string savedSettings;
  const bool hadSettings = pb::readFile(settings, savedSettings);
  pb::writeProfileString(L"Path", L"Xml", L"D:\\KVXModels\\Shaft.xml", settings);
  pb::writeProfileString(L"Path", L"SldPart", L"D:\\parts", settings);
  const std::string log = dir.str() + "/user.jsonl";
  std::ofstream(dir.path() / "user.json")
      << json{{"dialogs", {{{"id", 123}, {"class", "CGetXmlFileDlg"}, {"actions", {{{"press", 1}}}}}}},
              {"messageBoxes", {1}},
              {"log", log}}
             .dump();

  const std::string state = dir.str() + "/state.json", errors = dir.str() + "/stderr.txt";
  {
    kvxtest::ChildProcess host(
        kvxtest::binPath("cadhost"),
        {"--cad", "sldworks", "--addin", "modelpanel", "--state", state, "--", "--revision", "18.1.0"},
        {.environment = {{"KVX_SCRIPTED_USER", dir.str() + "/user.json"}}, .errorFile = errors});
    ASSERT_TRUE(host.started());
    pw::HWND main = hostWindow(host.pid());
    ASSERT_NE(main, nullptr) << kvxtest::readTextFile(errors);

    EXPECT_EQ(command(main, "ToolbarUpdate"), 1);
    EXPECT_EQ(command(main, "Rebuild"), 0) << "no menu item or button calls it";
    // The second menu item: the batch build of the models without a marker.
    EXPECT_EQ(command(main, "DisplayPMP"), 1);
    for (const char* marker : {"GEAR.Yes", "SHAFT.Yes", "springs/SPRING.Yes"}) EXPECT_TRUE(fs::exists(models / marker)) << marker;
    // The first: the dialog (confirmed at once), the build, no part to compare.
    EXPECT_EQ(command(main, "StartNotepad"), 1);
    ASSERT_EQ(pw::sendMessage(main, platform::cad::kHostWriteStateMessage), 1);
    const json running = json::parse(kvxtest::readTextFile(state));
    // The part built from Shaft.xml, a new part of the program.
    EXPECT_EQ(running["model"]["active"].get<std::string>().rfind("Part", 0), 0u) << running["model"]["active"];

    pw::sendMessage(main, platform::cad::kHostQuitMessage);
    const std::optional<int> code = host.wait(20000);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, platform::cad::kHostDone) << kvxtest::readTextFile(errors);
  }
  if (hadSettings)
    pb::writeFileAtomically(settings, savedSettings);
  else
    pb::deleteFile(settings);

  const json ended = json::parse(kvxtest::readTextFile(state));
  const auto ops = operations(ended);
  auto count = [&](const std::string& op) { return std::count(ops.begin(), ops.end(), op); };
  EXPECT_EQ(count("Addin.Create"), 1);
  EXPECT_EQ(count("SldWorks.SetAddinCallbackInfo"), 1);
  EXPECT_EQ(count("SldWorks.AddToolbar4"), 1);
  EXPECT_EQ(count("SldWorks.AddMenu"), 4);
  EXPECT_EQ(count("Command"), 3);
  EXPECT_EQ(count("SldWorks.RemoveMenu"), 4);
  EXPECT_EQ(count("SldWorks.RemoveToolbar2"), 1);
  EXPECT_EQ(ops.back(), "SldWorks.RemoveToolbar2");
  // The dialog and the missing part's message, as the scripted user saw them.
  const std::string records = kvxtest::readTextFile(log);
  EXPECT_NE(records.find("\"CGetXmlFileDlg\""), std::string::npos);
  EXPECT_NE(records.find("零件文件不存在"), std::string::npos);
}
