// A CATIA road in one process: a private settings folder, a download of a
// sample model, the insert job and the settings files written by the
// catalogue side, the simulated CATIA installed, and a scripted user.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cad/insertui/insert_dlg.h"
#include "cad/clientcfg/cad_folders.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/cad/catia/catia.h"
#include "tools/catalogue/catalogue_side.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/cad_road.h"

namespace catiatest {

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pu = platform::ui;
namespace sim = platform::cad::catia;
using json = nlohmann::json;

inline constexpr const wchar_t* kProgId = L"CATIA.Application";
inline constexpr const wchar_t* kProgram = L"C:\\CAD\\CATIA\\bin\\catia.exe";
inline constexpr const char* kBearing = "GB_T_276_6205.stp";

class CatiaRoad : public kvxtest::RoadFixture {
 protected:
  void TearDown() override {
    sim::uninstall();
    RoadFixture::TearDown();
  }
  // A case of its own in a test of several: no CATIA, an empty assembly
  // folder, a scripted user with nothing recorded.
  void FreshSession() {
    sim::uninstall();
    fs::remove_all(assemblies());
    fs::create_directories(assemblies());
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
  }

  static constexpr CataloguePart kCataloguePart{L"100482", L"P100", L"C8", L"S200", L"M8"};
  static clientcfg::CadInsertInfo Job(const fs::path& download, const std::wstring& progId = kProgId) {
    return RoadFixture::Job(kCataloguePart, L"CATIA", download, kProgram, progId.c_str());
  }

  static std::wstring UserSetPath() { return catalogue::SettingsFilePath(L"CatiaUserSet.xml"); }
  static std::wstring CustomBomPath() { return catalogue::SettingsFilePath(L"CatiaCustomBom.xml"); }

  // Writes the job, three attribute mappings and, unless saveType is empty,
  // user settings that are past their first run.
  void WriteFiles(const clientcfg::CadInsertInfo& job, const std::wstring& saveType = L"LocalAssembly",
                  const std::wstring& saveAdd = {}, const std::wstring& fileName = L"P100_C8") {
    ASSERT_TRUE(clientcfg::WriteInsertJob(job));
    ASSERT_TRUE(catalogue::WriteAttributeMapping(
        CustomBomPath(), {{L"零件名称", L"名称", L"六角头螺栓"}, {L"标准代号", L"标准", L"GB/T 5782"}, {L"PartID", L"编号", L""}}));
    if (saveType.empty()) return;
    catalogue::UserSettings settings;
    settings.saveType = saveType;
    settings.saveFolder = saveAdd;
    settings.fileName = fileName;
    settings.chooseNumber = 1;  // the part name and configuration: "P100_C8"
    ASSERT_TRUE(catalogue::WriteUserSettings(UserSetPath(), settings));
  }

  // CATIA installed and, when `running`, started at once.
  sim::Model* Catia(bool running, std::wstring program = kProgram, uint32_t startupMs = 3000) {
    sim::install({kProgId, std::move(program), startupMs});
    return running ? &sim::start() : nullptr;
  }

  static json State() { return json::parse(sim::running()->stateJson())["model"]; }

  // What the user-settings file says now.
  static clientcfg::CadUserSettings UserSettings() {
    clientcfg::CadUserSettings settings;
    clientcfg::ReadEncryptedFile(UserSetPath(), [&](const char* plain) {
      return clientcfg::ReadUserSettings(plain, settings, 6);
    });
    return settings;
  }
  // The plain working copies left in the cache folder.
  static std::vector<std::wstring> WorkingCopiesLeft() {
    std::wstring cache;
    clientcfg::GetCacheDir(cache);
    std::vector<std::wstring> out;
    for (const auto& e : pb::findFiles(cache)) out.push_back(e.name);
    return out;
  }
};

}  // namespace catiatest
