// An Inventor road in one process: a private settings folder, a download of
// a model, the insert job and the settings files written by the catalogue
// side, the simulated Inventor installed and running, and a scripted user.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cad/insertui/insert_dlg.h"
#include "cad/clientcfg/cad_folders.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/cad/inventor/inventor.h"
#include "tools/catalogue/catalogue_side.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/road_fixture.h"

namespace ivttest {

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pu = platform::ui;
namespace sim = platform::cad::inventor;
using json = nlohmann::json;

inline constexpr const wchar_t* kProgId = L"Inventor.Application";
inline constexpr const wchar_t* kProgram = L"C:\\CAD\\Inventor\\Bin\\Inventor.exe";
inline constexpr const char* kBolt = "GB_T_5782_M8x40.stp";
inline constexpr int32_t kAssembly = sim::Model::kAssembly;
inline constexpr int32_t kPart = sim::Model::kPart;

class InventorRoad : public kvxtest::RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    fs::create_directories(saveFolder());
    sim::install({kProgId, kProgram, 3000});
    inventor_ = &sim::start();
  }
  void TearDown() override {
    sim::uninstall();
    RoadFixture::TearDown();
  }

  static std::string U8(const std::wstring& text) { return pb::wideToUtf8(text); }

  // Copies the sample bolt into the download folder under `as`.
  fs::path DownloadBolt(const std::string& as) const { return Download(kBolt, as); }
  // Writes a model in the simulated Inventor's own file form.
  fs::path DownloadModel(const std::string& as, const json& model) const {
    json file = model;
    file["format"] = "kvx-inventor-document";
    const fs::path target = downloads() / as;
    std::ofstream(target) << file.dump(2);
    return target;
  }

  // The job, the attribute mappings and user settings past their first run.
  void WriteFiles(const fs::path& download, const std::wstring& saveType, const std::wstring& saveAdd,
                  const std::wstring& fileName,
                  const std::vector<catalogue::Attribute>& attributes = {{L"材料", L"材料", L"45"},
                                                                         {L"性能等级", L"性能等级", L"8.8"}}) {
    clientcfg::CadInsertInfo job;
    job.CADName = L"Inventor";
    job.DownPath = Win(download);
    job.ExeIndex = kProgram;
    job.ProgID = kProgId;
    job.PartID = L"100482";
    job.PartName = L"内六角圆柱头螺钉";
    job.ConfigName = L"M8x20";
    job.StandardCode = L"GB70";
    job.Mark = L"M8x20";
    ASSERT_TRUE(clientcfg::WriteInsertJob(job));
    ASSERT_TRUE(catalogue::WriteAttributeMapping(CustomBomPath(), attributes));
    catalogue::UserSettings settings;
    settings.cadType = 3;
    settings.saveType = saveType;
    settings.saveFolder = saveAdd;
    settings.fileName = fileName;
    settings.chooseNumber = chooseNumber_;
    ASSERT_TRUE(catalogue::WriteUserSettings(UserSetPath(), settings));
  }
  // The naming mode the settings hold: 0, no mode picked, keeps the given
  // file name as it is for every part; 1 to 3 name each part by its fields.
  int chooseNumber_ = 0;

  static std::wstring UserSetPath() { return catalogue::SettingsFilePath(L"IvtUserSet.xml"); }
  static std::wstring CustomBomPath() { return catalogue::SettingsFilePath(L"IvtCustomBom.xml"); }

  static void ChooseTarget(int position) {
    pu::ScriptedUser::answerDialog(
        {insertui::IDD_INSERT_DLG, "CInsertDlg",
         {pu::DialogAction::pickRadio(position == 0 ? insertui::IDC_INSERT_OPEN_ALONE
                                                    : insertui::IDC_FIRST_TARGET_RADIO + position - 1),
          pu::DialogAction::press(insertui::IDC_INSERT_CONFIRM)}});
  }

  const sim::DocumentInfo* Document(const std::wstring& displayName) {
    documents_ = inventor_->documents();
    for (const auto& d : documents_)
      if (d.displayName == displayName) return &d;
    return nullptr;
  }
  // The calls of the log whose member starts with `prefix`.
  std::vector<std::string> CallsOf(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : inventor_->calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  sim::Model* inventor_ = nullptr;
  std::vector<sim::DocumentInfo> documents_;
};

}  // namespace ivttest
