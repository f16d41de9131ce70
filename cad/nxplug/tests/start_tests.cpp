// The add-in's start in NX's process: ufsta's work with the simulated NX
// linked in, the hidden window it leaves, and the insert targets it offers.
#include <gtest/gtest.h>

#include <unistd.h>

#include "cad/nxplug/hide_dlg.h"
#include "platform/cad/nx/nxsim.h"
#include "platform/win/window.h"

namespace {

namespace pw = platform::win;

// This process's windows that carry the add-in's property.
int FlaggedWindows() {
  int n = 0;
  for (pw::HWND w : pw::topLevelWindows())
    if (pw::windowProcessId(w) == ::getpid() && pw::getProperty(w, nxplug::kNxWindowProperty) != 0) ++n;
  return n;
}

class NxStart : public ::testing::Test {
 protected:
  void SetUp() override { nxsim::reset(); }
};

TEST_F(NxStart, ASecondStartLeavesExactlyOneWindow) {
  nxplug::StartAddin();
  ASSERT_NE(nxplug::HiddenDialog(), nullptr);
  pw::HWND first = nxplug::HiddenDialog()->GetSafeHwnd();
  EXPECT_EQ(pw::getProperty(first, nxplug::kNxWindowProperty), 0x457);
  nxplug::StartAddin();
  EXPECT_EQ(FlaggedWindows(), 1);
  EXPECT_NE(nxplug::HiddenDialog()->GetSafeHwnd(), first);
  // The start opens a session and closes it before it returns.
  EXPECT_EQ(nxsim::sessionDepth(), 0);
  EXPECT_EQ(nxsim::simulation().callCount("UF_initialize"), 2u);
  EXPECT_EQ(nxsim::simulation().callCount("UF_terminate"), 2u);
  EXPECT_TRUE(nxsim::callsOutsideSession().empty());
}

TEST_F(NxStart, NoSessionNoWindow) {
  nxplug::StartAddin();
  pw::HWND before = nxplug::HiddenDialog()->GetSafeHwnd();
  nxsim::simulation().failCall("UF_initialize", 0, kNxErrScripted);
  nxplug::StartAddin();
  // Nothing else happened: the window of the earlier start is untouched.
  EXPECT_EQ(nxplug::HiddenDialog()->GetSafeHwnd(), before);
  EXPECT_EQ(nxsim::simulation().callCount("UF_terminate"), 1u);
  EXPECT_EQ(FlaggedWindows(), 1);
}

TEST_F(NxStart, LoadedPartsAreOfferedByFileNameInOrderAtMost260) {
  nlohmann::json parts = nlohmann::json::array();
  for (int i = 0; i < 262; ++i) parts.push_back({{"file", "C:\\work\\p" + std::to_string(i) + ".prt"}});
  parts[0]["file"] = "D:\\装配\\Gearbox.prt";
  nxsim::simulation().seed({{"model", {{"parts", parts}}}});
  ASSERT_EQ(UF_initialize(), 0);
  std::vector<std::wstring> targets;
  EXPECT_EQ(nxplug::ListInsertTargets(targets), 0);
  UF_terminate();
  ASSERT_EQ(targets.size(), 260u);
  EXPECT_EQ(targets[0], L"Gearbox.prt");
  EXPECT_EQ(targets[1], L"p1.prt");
  EXPECT_EQ(targets[259], L"p259.prt");
  EXPECT_TRUE(nxsim::callsOutsideSession().empty());
}

// Outside a session the simulated NX answers nothing and counts the call.
TEST_F(NxStart, CallsOutsideASessionAreCounted) {
  nxsim::simulation().seed(nlohmann::json::parse(R"({"model": {"parts": [{"file": "C:\\a.prt"}]}})"));
  std::vector<std::wstring> targets;
  nxplug::ListInsertTargets(targets);
  EXPECT_TRUE(targets.empty());
  EXPECT_EQ(nxsim::callsOutsideSession(), std::vector<std::string>{"UF_PART_ask_num_parts"});
}

}  // namespace
