// What every CAD road in one process needs before the program of the road is
// installed: private settings and temporary folders, a download folder and
// an assembly folder, a fast clock, no shell opens recorded, and a scripted
// user who closes the message hints. A road fixture derives from it, installs
// its simulated program in SetUp and uninstalls it in TearDown before calling
// RoadFixture::TearDown.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/testsupport.h"

namespace kvxtest {

class RoadFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace pu = platform::ui;
    platform::base::setFolderOverride("KVX_APPDATA", (root_.path() / "appdata").string());
    platform::base::setFolderOverride("KVX_TEMP", (root_.path() / "temp").string());
    for (const std::filesystem::path& p : {root_.path() / "temp", downloads(), assemblies()})
      std::filesystem::create_directories(p);
    platform::base::setClockScale(0.01);
    platform::base::clearShellOpenRecords();
    pu::ScriptedUser::reset();
    pu::ScriptedUser::activate();
    pu::ScriptedUser::setDialogTimeout(3000);
    // Message hints end when the user closes them.
    for (int i = 0; i < 4; ++i) pu::ScriptedUser::answerDialog({0, "CWaitDlg", {pu::DialogAction::end(1)}});
  }
  void TearDown() override {
    platform::ui::ScriptedUser::reset();
    platform::base::clearShellOpenRecords();
    platform::base::setFolderOverride("KVX_APPDATA", "");
    platform::base::setFolderOverride("KVX_TEMP", "");
    platform::base::setClockScale(1);
  }

  std::filesystem::path downloads() const { return root_.path() / "downloads"; }
  std::filesystem::path assemblies() const { return root_.path() / "assemblies"; }
  std::filesystem::path saveFolder() const { return root_.path() / "parts"; }
  static std::wstring Win(const std::filesystem::path& host) { return platform::base::fromHostPath(host.string()); }

  // Copies a sample model of the catalogue stand-in into the download
  // folder, under `as` when given; its host path.
  std::filesystem::path Download(const std::string& sample, const std::string& as = {}) const {
    const std::filesystem::path target = downloads() / (as.empty() ? sample : as);
    std::filesystem::copy_file(sourcePath("tools/catalogue/samples/" + sample), target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
  }

  static std::vector<std::string> DialogClasses() {
    std::vector<std::string> out;
    for (const auto& d : platform::ui::ScriptedUser::dialogs()) out.push_back(d.className);
    return out;
  }
  static std::vector<std::wstring> MessageTexts() {
    std::vector<std::wstring> out;
    for (const auto& m : platform::ui::ScriptedUser::messageBoxes()) out.push_back(m.text);
    return out;
  }

  TempDir root_;
};

}  // namespace kvxtest
