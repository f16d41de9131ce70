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
#include "tests/support/cad_road.h"

namespace swtest {

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pu = platform::ui;
namespace sim = platform::cad::sldworks;
using json = nlohmann::json;

inline constexpr const wchar_t* kProgId = L"SldWorks.Application";
inline constexpr const wchar_t* kProgram = L"C:\\CAD\\SolidWorks\\SLDWORKS.exe";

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
  // SolidWorks installed and started anew, with an empty assemblies folder.
  void FreshSolidWorks() {
    sim::uninstall();
    sim::install({kProgId, 20, kProgram, 3000});
    sw_ = &sim::start();
    fs::remove_all(assemblies());
    fs::create_directories(assemblies());
  }

  // A download that is already a SolidWorks part.
  fs::path DownloadPart(const std::string& as) const {
    const fs::path target = downloads() / as;
    EXPECT_TRUE(sim::writeDocumentFile(Win(target), sim::kDocPart, R"({"from":"catalogue"})"));
    return target;
  }

  // The job, the attribute mappings and user settings past their first run.
  void WriteFiles(const fs::path& download, const std::wstring& saveType, const std::wstring& saveAdd,
                  const std::wstring& fileName, const clientcfg::CadInsertInfo& extra = {}) {
    ASSERT_TRUE(clientcfg::WriteInsertJob(Job(kCapScrew, download, extra)));
    ASSERT_TRUE(catalogue::WriteAttributeMapping(
        CustomBomPath(), {{L"材料", L"材料", L"45"}, {L"性能等级", L"Grade", L"8.8"}, {L"标准", L"标准", L"GB70"}}));
    ASSERT_TRUE(catalogue::WriteUserSettings(UserSetPath(), {1, saveType, saveAdd, fileName, chooseNumber_}));
  }
  // The job of `part` downloaded to `download`, for the simulated SolidWorks.
  static clientcfg::CadInsertInfo Job(const CataloguePart& part, const fs::path& download,
                                      const clientcfg::CadInsertInfo& base = {}) {
    return RoadFixture::Job(part, L"SolidWorks", download, kProgram, kProgId, base);
  }
  // The naming mode the settings hold: 0, no mode picked, keeps the given
  // file name as it is for every part; 1 to 3 name each part by its fields.
  int chooseNumber_ = 0;

  static std::wstring UserSetPath() { return catalogue::SettingsFilePath(L"SwUserSet.xml"); }
  static std::wstring CustomBomPath() { return catalogue::SettingsFilePath(L"SwCustomBom.xml"); }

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
  std::vector<std::string> CallsOf(const std::string& prefix) const { return StartingWith(sw_->calls(), prefix); }

  size_t hintsFrom_ = 0, boxesFrom_ = 0;
  sim::Model* sw_ = nullptr;
  std::vector<sim::DocumentInfo> documents_;
};

}  // namespace swtest
