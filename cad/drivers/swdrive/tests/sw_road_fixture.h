// A SolidWorks road in one process: a private settings folder, a download
// of a model, the insert job and the settings files written by the
// catalogue side, the simulated SolidWorks installed and running, and a
// scripted user.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cad/insertui/insert_dlg.h"
#include "cad/insertui/wait_dlg.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/text.h"
#include "platform/cad/sldworks/sldworks.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"
#include "tools/catalogue/catalogue_side.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/road_fixture.h"

namespace swtest {

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pu = platform::ui;
namespace sim = platform::cad::sldworks;
using json = nlohmann::json;

inline constexpr const wchar_t* kProgId = L"SldWorks.Application";
inline constexpr const wchar_t* kProgram = L"C:\\CAD\\SolidWorks\\SLDWORKS.exe";
inline constexpr const char* kBolt = "GB_T_5782_M8x40.stp";

class SolidWorksRoad : public kvxtest::RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    fs::create_directories(saveFolder());
    pu::ScriptedUser::setDialogTimeout(10000);
    sim::install({kProgId, 20, kProgram, 3000});
    sw_ = &sim::start();
  }
  void TearDown() override {
    sim::uninstall();
    RoadFixture::TearDown();
  }

  // Copies the sample bolt (STEP) into the download folder under `as`.
  fs::path DownloadBolt(const std::string& as) const { return Download(kBolt, as); }
  // A download that is already a SolidWorks part.
  fs::path DownloadPart(const std::string& as) const {
    const fs::path target = downloads() / as;
    EXPECT_TRUE(sim::writeDocumentFile(Win(target), sim::kDocPart, R"({"from":"catalogue"})"));
    return target;
  }

  // The job, the attribute mappings and user settings past their first run.
  void WriteFiles(const fs::path& download, const std::wstring& saveType, const std::wstring& saveAdd,
                  const std::wstring& fileName, const clientcfg::CadInsertInfo& extra = {}) {
    clientcfg::CadInsertInfo job = extra;
    job.CADName = L"SolidWorks";
    job.DownPath = Win(download);
    job.ExeIndex = kProgram;
    job.ProgID = kProgId;
    job.PartID = L"100482";
    job.PartName = L"内六角圆柱头螺钉";
    job.ConfigName = L"M8x20";
    job.StandardCode = L"GB70";
    job.Mark = L"M8x20";
    ASSERT_TRUE(clientcfg::WriteInsertJob(job));
    ASSERT_TRUE(catalogue::WriteAttributeMapping(
        CustomBomPath(), {{L"材料", L"材料", L"45"}, {L"性能等级", L"Grade", L"8.8"}, {L"标准", L"标准", L"GB70"}}));
    catalogue::UserSettings settings;
    settings.cadType = 1;
    settings.saveType = saveType;
    settings.saveFolder = saveAdd;
    settings.fileName = fileName;
    settings.chooseNumber = chooseNumber_;
    ASSERT_TRUE(catalogue::WriteUserSettings(UserSetPath(), settings));
  }
  // The naming mode the settings hold: 0, no mode picked, keeps the given
  // file name as it is for every part; 1 to 3 name each part by its fields.
  int chooseNumber_ = 0;

  static std::wstring UserSetPath() { return catalogue::SettingsFilePath(L"SwUserSet.xml"); }
  static std::wstring CustomBomPath() { return catalogue::SettingsFilePath(L"SwCustomBom.xml"); }

  static void ChooseTarget(int position) {
    pu::ScriptedUser::answerDialog(
        {insertui::IDD_INSERT_DLG, "CInsertDlg",
         {pu::DialogAction::pickRadio(position == 0 ? insertui::IDC_INSERT_OPEN_ALONE
                                                    : insertui::IDC_FIRST_TARGET_RADIO + position - 1),
          pu::DialogAction::press(insertui::IDC_INSERT_CONFIRM)}});
  }

  const sim::DocumentInfo* Document(const std::wstring& title) {
    documents_ = sw_->documents();
    for (const auto& d : documents_)
      if (pb::compareNoCase(d.title, title) == 0) return &d;
    return nullptr;
  }
  // Later records start after what was recorded until now.
  void MarkRecords() {
    hintsFrom_ = pu::ScriptedUser::shownDialogs().size();
    boxesFrom_ = pu::ScriptedUser::messageBoxes().size();
  }
  size_t MessageBoxesSinceMark() const { return pu::ScriptedUser::messageBoxes().size() - boxesFrom_; }
  // The codes of the failure hints shown since the mark, in order.
  std::vector<std::wstring> HintCodes() const {
    std::vector<std::wstring> out;
    const auto shownDialogs = pu::ScriptedUser::shownDialogs();
    for (size_t i = hintsFrom_; i < shownDialogs.size(); ++i) {
      const auto& shown = shownDialogs[i];
      if (shown.className != "CWaitDlg") continue;
      auto code = shown.texts.find(insertui::IDC_WAIT_CODE);
      if (code != shown.texts.end() && !code->second.empty() && code->second != L"Static") out.push_back(code->second);
    }
    return out;
  }
  // The calls of the log whose member starts with `prefix`.
  std::vector<std::string> CallsOf(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : sw_->calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  size_t hintsFrom_ = 0, boxesFrom_ = 0;
  sim::Model* sw_ = nullptr;
  std::vector<sim::DocumentInfo> documents_;
};

}  // namespace swtest
