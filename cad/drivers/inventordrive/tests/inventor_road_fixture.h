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
#include "tests/support/cad_road.h"

namespace ivttest {

namespace fs = std::filesystem;
namespace pb = platform::base;
namespace pu = platform::ui;
namespace sim = platform::cad::inventor;
using json = nlohmann::json;

inline constexpr const wchar_t* kProgId = L"Inventor.Application";
inline constexpr const wchar_t* kProgram = L"C:\\CAD\\Inventor\\Bin\\Inventor.exe";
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

  // A new Inventor session with an empty assembly folder, for the next case
  // of a table.
  void FreshSession() {
    sim::uninstall();
    sim::install({kProgId, kProgram, 3000});
    inventor_ = &sim::start();
    fs::remove_all(assemblies());
    fs::create_directories(assemblies());
  }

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
    ASSERT_TRUE(clientcfg::WriteInsertJob(Job(kCapScrew, download)));
    ASSERT_TRUE(catalogue::WriteAttributeMapping(CustomBomPath(), attributes));
    ASSERT_TRUE(catalogue::WriteUserSettings(UserSetPath(), {3, saveType, saveAdd, fileName, chooseNumber_}));
  }
  // The job of `part` downloaded to `download`, for the simulated Inventor.
  static clientcfg::CadInsertInfo Job(const CataloguePart& part, const fs::path& download) {
    return RoadFixture::Job(part, L"Inventor", download, kProgram, kProgId);
  }
  // The naming mode the settings hold: 0, no mode picked, keeps the given
  // file name as it is for every part; 1 to 3 name each part by its fields.
  int chooseNumber_ = 0;

  static std::wstring UserSetPath() { return catalogue::SettingsFilePath(L"IvtUserSet.xml"); }
  static std::wstring CustomBomPath() { return catalogue::SettingsFilePath(L"IvtCustomBom.xml"); }

  const sim::DocumentInfo* Document(const std::wstring& displayName) {
    documents_ = inventor_->documents();
    for (const auto& d : documents_)
      if (d.displayName == displayName) return &d;
    return nullptr;
  }
  // The calls of the log whose member starts with `prefix`.
  std::vector<std::string> CallsOf(const std::string& prefix) const { return StartingWith(inventor_->calls(), prefix); }

  sim::Model* inventor_ = nullptr;
  std::vector<sim::DocumentInfo> documents_;
};

}  // namespace ivttest
