// Shared pieces of partdesk's tests: a program folder in a temporary folder,
// a fake main window that collects the posted messages, and a notebox that
// records the notices.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/partdesk/core/app_entry.h"
#include "client/partdesk/core/client_config.h"
#include "client/partdesk/core/client_folders.h"
#include "client/partdesk/core/main_window_link.h"
#include "client/partdesk/core/notices.h"
#include "tests/support/testsupport.h"

namespace pdtest {

namespace fs = std::filesystem;

inline std::wstring win(const fs::path& p) {
  std::wstring s = L"C:" + p.wstring();
  for (wchar_t& c : s)
    if (c == L'/') c = L'\\';
  return s;
}

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Waits (real time) until the condition holds; false after 30 s.
inline bool waitFor(const std::function<bool()>& condition) { return kvxtest::waitFor(condition, 30000); }

struct Posted {
  uint32_t message;
  intptr_t wparam;
  std::shared_ptr<AppEntry> entry;  // for WM_CLIENT_APPITEM with a record
};

// Plays the main window: takes over the posted records as the window would.
class FakeWindow : public MainWindowPort {
 public:
  bool Post(uint32_t message, intptr_t wparam, intptr_t lparam) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Posted p{message, wparam, nullptr};
    if (message == WM_CLIENT_APPITEM && lparam != 0)
      p.entry.reset(reinterpret_cast<AppEntry*>(lparam));
    posted_.push_back(p);
    return true;
  }
  std::vector<Posted> posted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
  }
  std::vector<AppEntry> entries() const {
    std::vector<AppEntry> v;
    for (const auto& p : posted())
      if (p.entry) v.push_back(*p.entry);
    return v;
  }
  size_t count(uint32_t message) const {
    size_t n = 0;
    for (const auto& p : posted()) n += p.message == message;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Posted> posted_;
};

class ClientFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClientConfig();
    SetProgramFolder(win(dir.path()) + L"\\");
    MakeClientFolders();
    SetMainWindow(&window);
    SetNotebox([this](int type, const std::wstring& text) {
      std::lock_guard<std::mutex> lock(noticeMutex);
      notices.push_back({type, text});
      return 1;
    });
  }
  void TearDown() override {
    SetMainWindow(nullptr);
    SetNotebox(nullptr);
    SetProgramFolder(L"");
    ResetClientConfig();
  }
  std::vector<std::pair<int, std::wstring>> noticesShown() {
    std::lock_guard<std::mutex> lock(noticeMutex);
    return notices;
  }

  kvxtest::TempDir dir;
  FakeWindow window;
  std::mutex noticeMutex;
  std::vector<std::pair<int, std::wstring>> notices;
};

}  // namespace pdtest
