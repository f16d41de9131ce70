// Windows and messages between real processes: the peer program (win_peer)
// makes hidden windows with properties and reports what they receive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/folders.h"
#include "platform/win/gui_thread.h"
#include "platform/win/tests/peer_messages.h"
#include "platform/win/window.h"
#include "tests/support/child_process.h"

using namespace platform::win;
using Clock = std::chrono::steady_clock;

namespace {

// One running peer process with a pipe from its standard output.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& windows)
      : child_(kvxtest::binPath("win_peer"), arguments(windows), {.captureOutput = true}) {
    EXPECT_TRUE(child_.started());
    for (std::string line; (line = nextLine()) != "ready" && !line.empty();)
      if (line.rfind("window ", 0) == 0)
        windows_.push_back(reinterpret_cast<HWND>(std::stoull(line.substr(7), nullptr, 16)));
  }

  // The next line of output; "" after 10 s or at the end.
  std::string nextLine() { return child_.readLine(10000).value_or(""); }
  void kill() { child_.kill(); }
  // Waits for the process to end by itself, handling this process's
  // messages meanwhile; its exit code or -1.
  int wait() { return child_.wait(10000, [] { pumpEvents(10); }).value_or(-1); }

  int pid() const { return child_.pid(); }
  const std::vector<HWND>& windows() const { return windows_; }

 private:
  static std::vector<std::string> arguments(const std::vector<std::string>& windows) {
    std::vector<std::string> args;
    for (const std::string& w : windows) {
      args.push_back("--window");
      args.push_back(w);
    }
    return args;
  }

  kvxtest::ChildProcess child_;
  std::vector<HWND> windows_;
};

// The system's way to find a window: the first top-level window, in Z order,
// whose property is non-zero.
HWND findFlagged(std::wstring_view property) {
  for (HWND h = getWindow(desktopWindow(), GW_CHILD); isWindow(h); h = getWindow(h, GW_HWNDNEXT))
    if (getProperty(h, property) != 0) return h;
  return nullptr;
}

std::vector<intptr_t> flagsInZOrder(std::wstring_view property) {
  std::vector<intptr_t> out;
  for (HWND h = getWindow(desktopWindow(), GW_CHILD); isWindow(h); h = getWindow(h, GW_HWNDNEXT))
    if (intptr_t v = getProperty(h, property)) out.push_back(v);
  return out;
}

}  // namespace

TEST(CrossProcess, FindSendPostAndCopyData) {
  Peer peer({"ZoDARAutoCADFlag=1111"});
  ASSERT_EQ(peer.windows().size(), 1u);
  HWND found = findFlagged(L"ZoDARAutoCADFlag");
  ASSERT_EQ(found, peer.windows()[0]);
  EXPECT_EQ(getProperty(found, L"ZoDARAutoCADFlag"), 1111);
  EXPECT_EQ(windowProcessId(found), peer.pid());
  EXPECT_EQ(findFlagged(L"MyCADCAXAFlag"), nullptr);

  // Sent: the handler ran on the peer's GUI thread before the result came back.
  EXPECT_EQ(sendMessage(found, peer::kAdd, 3, 4), 1007);
  EXPECT_EQ(peer.nextLine(), "sent 3 4 gui=1");

  // Posted: returns before the peer has handled it.
  auto before = Clock::now();
  EXPECT_TRUE(postMessage(found, peer::kPosted, 8, -9));
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
  EXPECT_EQ(peer.nextLine(), "posted 8 -9 gui=1");

  // Copy data: the tag and the bytes arrive; the handler's answer comes back.
  const uint8_t bytes[] = {0x56, 0x00, 0xFF};
  EXPECT_EQ(sendCopyData(found, nullptr, 20130320, bytes), 3);
  EXPECT_EQ(peer.nextLine(), "copydata 20130320 5600ff gui=1");
  EXPECT_EQ(sendCopyData(found, nullptr, 20130320), 0);
  EXPECT_EQ(peer.nextLine(), "copydata 20130320 - gui=1");

  EXPECT_TRUE(postMessage(found, WM_CLOSE));
  EXPECT_EQ(peer.nextLine(), "close");
  EXPECT_EQ(peer.wait(), 0);
  // The peer cleaned up at its exit.
  EXPECT_FALSE(isWindow(found));
  EXPECT_EQ(findFlagged(L"ZoDARAutoCADFlag"), nullptr);
}

TEST(CrossProcess, ZOrderNewestFirstAndKilledProcessSkipped) {
  Peer older({"Vantor_PartLib_Flag=1", "Vantor_PartLib_Flag=2"});
  Peer newer({"Vantor_PartLib_Flag=3"});
  OwnedWindow own([](HWND, UINT, WPARAM, LPARAM) { return LRESULT(0); });
  setProperty(own.get(), L"Vantor_PartLib_Flag", 4);
  EXPECT_EQ(flagsInZOrder(L"Vantor_PartLib_Flag"), (std::vector<intptr_t>{4, 3, 2, 1}));
  EXPECT_EQ(topLevelWindows().size(), 4u);

  HWND gone = newer.windows()[0];
  std::string file = platform::base::runtimeFolderHost() + "/windows/" + std::to_string(newer.pid()) + ".win";
  EXPECT_TRUE(std::filesystem::exists(file));
  newer.kill();
  EXPECT_FALSE(isWindow(gone));
  EXPECT_EQ(getProperty(gone, L"Vantor_PartLib_Flag"), 0);
  EXPECT_EQ(flagsInZOrder(L"Vantor_PartLib_Flag"), (std::vector<intptr_t>{4, 2, 1}));
  EXPECT_FALSE(std::filesystem::exists(file));  // its entry was cleaned
  // A window whose process died answers at once.
  auto before = Clock::now();
  EXPECT_EQ(sendMessage(gone, peer::kAdd, 1, 1), 0);
  EXPECT_FALSE(postMessage(gone, peer::kPosted));
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
}

TEST(CrossProcess, SentMessageHandledInsideTheOwnersModalLoop) {
  Peer peer({"ZuDOROZAzid=1111"});
  HWND w = findFlagged(L"ZuDOROZAzid");
  ASSERT_NE(w, nullptr);
  // Outside a dialog the probe answers 1.
  EXPECT_EQ(sendMessage(w, peer::kInModal), 1);
  ASSERT_TRUE(postMessage(w, peer::kModal));
  ASSERT_EQ(peer.nextLine(), "modal-begin");
  // The peer's handler is still inside its modal dialog; the sent message is
  // handled by the dialog's loop, which it ends.
  EXPECT_EQ(sendMessage(w, peer::kInModal), 77);
  EXPECT_EQ(peer.nextLine(), "modal-end");
}

TEST(CrossProcess, GuiThreadHandlesMessagesWhileItWaitsForAnAnswer) {
  Peer peer({"MyCADCAXAFlag=1111"});
  HWND w = findFlagged(L"MyCADCAXAFlag");
  ASSERT_NE(w, nullptr);
  int asked = 0;
  OwnedWindow own([&](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
    if (m != peer::kAnswer) return 0;
    ++asked;
    return 36 + static_cast<LRESULT>(wp);
  });
  // The peer's handler sends back to this process's window before answering.
  ASSERT_TRUE(isGuiThread());
  EXPECT_EQ(sendMessage(w, peer::kCallBack, reinterpret_cast<WPARAM>(own.get())), 42);
  EXPECT_EQ(asked, 1);
}
