// Settings, trace, clock and special folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/settings.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "tests/support/testsupport.h"

namespace pb = platform::base;
namespace fs = std::filesystem;

namespace {

using kvxtest::ScopedUnset;

// Settings come from three layers: built-in defaults, then a key=value file named by
// KVX_SETTINGS_FILE, then an environment variable for the key; the ScopedUnset guards clear the
// upper layers so the defaults show first.
TEST(Settings, DefaultsThenFileThenEnvironment) {
  ScopedUnset noPassword("KVX_SETTINGS_PASSWORD"), noFile("KVX_SETTINGS_FILE"), noSalt("KVX_CONTAINER_TAG_SALT"),
      noOther("KVX_SERVER_PORT");
  EXPECT_EQ(pb::settingsPassword(), "kemo71pzt8");
  EXPECT_EQ(pb::settingsPasswordW(), L"kemo71pzt8");
  EXPECT_EQ(pb::containerTagSalt(), "kvx#9Tq2Lm");
  EXPECT_EQ(pb::containerTagSalt().size(), 10u);
  EXPECT_EQ(pb::setting("server_port", "80"), "80");

  kvxtest::TempDir dir;
  // Keys and values in the file are trimmed, '#' starts a comment, and a key the file lacks, such
  // as the salt, keeps its default.
  std::ofstream(dir.path() / "settings") << "# local settings\n settings_password = from file \nserver_port=8080\n";
  kvxtest::ScopedEnv file("KVX_SETTINGS_FILE", (dir.path() / "settings").string());
  EXPECT_EQ(pb::settingsPassword(), "from file");
  EXPECT_EQ(pb::setting("server_port", "80"), "8080");
  EXPECT_EQ(pb::containerTagSalt(), "kvx#9Tq2Lm");
  {
    kvxtest::ScopedEnv env("KVX_SETTINGS_PASSWORD", "from env");
    EXPECT_EQ(pb::settingsPassword(), "from env");
  }
  kvxtest::ScopedEnv empty("KVX_SETTINGS_PASSWORD", "");
  EXPECT_EQ(pb::settingsPassword(), "from file");  // an empty variable does not count
}

TEST(Trace, SinkEnvironmentAndOff) {
  std::vector<std::string> lines;
  // While a sink is set, every trace line goes to it, without the trailing CR/LF, and GBK input
  // arrives as UTF-8, as the expected lines show.
  pb::setTraceSink([&lines](const std::string& line) { lines.push_back(line); });
  pb::trace(L"方式1\r\n");
  pb::traceA(pb::wideToGbk(L"零件名称"));
  pb::tracef("code %d: %s", 1102, pb::wideToGbk(L"标准代号").c_str());
  // Clearing the sink hands trace output back to the KVX_TRACE setting used below.
  pb::setTraceSink(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"方式1", "零件名称", "code 1102: 标准代号"}));

  kvxtest::TempDir dir;
  std::string file = dir.str() + "/trace.log";
  {
    ScopedUnset off("KVX_TRACE");
    // With KVX_TRACE unset this line goes nowhere; otherwise it would show up in the file read
    // below.
    pb::trace(L"nobody hears this");
  }
  kvxtest::ScopedEnv on("KVX_TRACE", file);
  pb::trace(L"one");
  pb::tracef("two %s", "2");
  std::ifstream in(file);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  // Each call appends one newline-terminated line, in call order.
  EXPECT_EQ(content, "one\ntwo 2\n");
}

TEST(Clock, ScaleAndSleepHook) {
  {
    kvxtest::ScopedEnv env("KVX_CLOCK_SCALE", "0.5");
    EXPECT_DOUBLE_EQ(pb::clockScale(), 0.5);
  }
  // A scale that does not parse or is not positive falls back to 1.0.
  for (const char* bad : {"abc", "0", "-1", "nan"}) {
    kvxtest::ScopedEnv env("KVX_CLOCK_SCALE", bad);
    EXPECT_DOUBLE_EQ(pb::clockScale(), 1.0) << bad;
  }
  pb::setClockScale(0.01);
  EXPECT_DOUBLE_EQ(pb::clockScale(), 0.01);
  auto start = std::chrono::steady_clock::now();
  uint32_t ticks = pb::tickCount();
  // Sleeps are multiplied by the scale: 1500 ms at 0.01 is a real 15 ms, and that scaled 15 is
  // what the hook below receives.
  pb::sleep(1500);  // 15 ms
  auto real = std::chrono::steady_clock::now() - start;
  // tickCount runs at 1/scale speed, so 15 real ms advance it by about 1500; the bound of 1400
  // leaves slack for timer granularity.
  uint32_t elapsed = pb::tickCount() - ticks;
  EXPECT_GE(real, std::chrono::milliseconds(14));
  EXPECT_LT(real, std::chrono::milliseconds(1000));
  // The clock runs as fast as the sleeps are short.
  EXPECT_GE(elapsed, 1400u);

  std::vector<uint32_t> hooked;
  bool handled = true;
  // A hook returning true replaces the sleep; returning false lets the real, already-scaled sleep
  // go on.
  pb::setSleepHook([&](uint32_t ms) {
    hooked.push_back(ms);
    return handled;
  });
  pb::sleep(1500);
  handled = false;
  start = std::chrono::steady_clock::now();
  pb::sleep(2000);  // the hook declines: a plain 20 ms sleep
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19));
  pb::setSleepHook(nullptr);
  // With the hook cleared this sleep is not recorded, so the hook sees exactly two calls.
  pb::sleep(100);
  EXPECT_EQ(hooked, (std::vector<uint32_t>{15, 20}));
  // Setting 0 drops the set scale, so clockScale reads KVX_CLOCK_SCALE again and, with it unset,
  // gives 1.0.
  pb::setClockScale(0);
  ScopedUnset noScale("KVX_CLOCK_SCALE");
  EXPECT_DOUBLE_EQ(pb::clockScale(), 1.0);
}

// A deadline belongs to its thread and its scope; an inner one never
// extends the outer, and the clock scale leaves it alone.
TEST(Clock, WorkDeadlinesNestAndEndWithTheirScope) {
  using std::chrono::hours;
  using std::chrono::milliseconds;
  EXPECT_FALSE(pb::workDeadline());
  pb::setClockScale(0.001);
  {
    pb::WorkDeadline outer(hours(1));
    EXPECT_FALSE(outer.passed());
    const auto at = pb::workDeadline();
    ASSERT_TRUE(at);
    {
      pb::WorkDeadline later(hours(2));
      // A later inner deadline does not move the one in force; the earliest wins.
      EXPECT_EQ(pb::workDeadline(), at);
      pb::WorkDeadline now(milliseconds(0));
      EXPECT_TRUE(now.passed());
      // A zero deadline has passed at once and, being earlier, becomes the thread's deadline until
      // its scope ends.
      EXPECT_LT(*pb::workDeadline(), *at);
    }
    EXPECT_EQ(pb::workDeadline(), at);
    // A new thread starts with no deadline, since deadlines are per thread.
    std::thread([] { EXPECT_FALSE(pb::workDeadline()); }).join();
  }
  EXPECT_FALSE(pb::workDeadline());
  pb::setClockScale(0);
}

TEST(Folders, EnvironmentOverridesAndDefaults) {
  kvxtest::TempDir dir;
  ScopedUnset a("KVX_APPDATA"), b("KVX_COMMON_APPDATA"), c("KVX_TEMP"), d("KVX_RUNTIME_DIR");
  {
    kvxtest::ScopedEnv xdg("XDG_DATA_HOME", dir.str() + "/data");
    kvxtest::ScopedEnv tmp("TMPDIR", dir.str() + "/tmp/");
    kvxtest::ScopedEnv run("XDG_RUNTIME_DIR", dir.str() + "/run");
    EXPECT_EQ(pb::appDataFolder(), pb::fromHostPath(dir.str() + "/data"));
    EXPECT_EQ(pb::commonAppDataFolder(), pb::fromHostPath(dir.str() + "/data/common"));
    // Folder paths are only computed from XDG_DATA_HOME, with the common folder as its 'common'
    // subfolder, and neither is created.
    EXPECT_FALSE(fs::exists(dir.path() / "data"));  // the system makes these itself
    // The trailing slash of TMPDIR is dropped, and unlike the data folders the temp folder is
    // created.
    EXPECT_EQ(pb::tempFolder(), pb::fromHostPath(dir.str() + "/tmp"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "tmp"));
    EXPECT_EQ(pb::runtimeFolderHost(), dir.str() + "/run/vantor");
    struct stat st;
    // The runtime folder is a 'vantor' subfolder of XDG_RUNTIME_DIR, created with owner-only mode
    // 0700.
    ASSERT_EQ(::stat((dir.str() + "/run/vantor").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  kvxtest::ScopedEnv app("KVX_APPDATA", dir.str() + "/app");
  kvxtest::ScopedEnv common("KVX_COMMON_APPDATA", dir.str() + "/common");
  kvxtest::ScopedEnv temp("KVX_TEMP", dir.str() + "/t");
  // Once set, the KVX_ variables are used as given, with no 'common' suffix added.
  EXPECT_EQ(pb::appDataFolder(), pb::fromHostPath(dir.str() + "/app"));
  EXPECT_EQ(pb::commonAppDataFolder(), pb::fromHostPath(dir.str() + "/common"));
  EXPECT_EQ(pb::tempFolder(), pb::fromHostPath(dir.str() + "/t"));
  // The test hook wins over the environment; "" gives the folder back to it.
  pb::setFolderOverride("KVX_APPDATA", dir.str() + "/hook");
  EXPECT_EQ(pb::appDataFolder(), pb::fromHostPath(dir.str() + "/hook"));
  pb::setFolderOverride("KVX_APPDATA", "");
  EXPECT_EQ(pb::appDataFolder(), pb::fromHostPath(dir.str() + "/app"));
}

}  // namespace

#include "platform/base/version.h"

TEST(WindowsVersionTest, SettingGivesMajorMinorAndPlatform) {
  struct Case {
    const char* setting;  // null: unset
    uint32_t major, minor, platform;
  };
  // Only major.minor or major.minor.platform parses, the platform being 2 when omitted; any
  // partial, non-numeric, trailing-text or negative form gives the whole default 6.1 on platform
  // 2, never a half-parsed value.
  const Case cases[] = {
      {nullptr, 6, 1, 2},        // the default
      {"5.1", 5, 1, 2},          // the platform stays NT
      {"6.2.2", 6, 2, 2},
      {"4.10.1", 4, 10, 1},      // the old consumer platform
      {"10.0", 10, 0, 2},
      // Settings that do not parse give the default.
      {"6", 6, 1, 2},
      {"6.", 6, 1, 2},
      {"6.1.", 6, 1, 2},
      {"six.one", 6, 1, 2},
      {"5.1 beta", 6, 1, 2},
      {"-1.0", 6, 1, 2},
  };
  for (const Case& c : cases) {
    // The optional guards set or clear the variable for one iteration only and restore it when the
    // loop body ends.
    std::optional<kvxtest::ScopedEnv> env;
    std::optional<kvxtest::ScopedUnset> unset;
    if (c.setting) env.emplace("KVX_WINDOWS_VERSION", c.setting);
    else unset.emplace("KVX_WINDOWS_VERSION");
    const auto version = platform::base::windowsVersion();
    const std::string label = c.setting ? c.setting : "(unset)";
    EXPECT_EQ(version.major, c.major) << label;
    EXPECT_EQ(version.minor, c.minor) << label;
    EXPECT_EQ(version.platformId, c.platform) << label;
  }
}
