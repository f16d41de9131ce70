// The server settings dialog and its reachability test, against a dead and
// a live port of this machine; the port text; the single-instance check.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <QTimer>

#include "client/partdesk/app/server_cfg_dlg.h"
#include "client/partdesk/app/single_instance.h"
#include "client/partdesk/core/client_config.h"
#include "client/partdesk/core/client_folders.h"
#include "client/partdesk/core/main_window_link.h"
#include "client/partdesk/core/notices.h"
#include "platform/base/lock.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/ui/scripted_user.h"
#include "tests/support/testsupport.h"

namespace {

namespace pu = platform::ui;
namespace pw = platform::win;

// A port of 127.0.0.1 that nothing listens on (bound, then closed).
int DeadPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

// A listening port of 127.0.0.1 for as long as the object lives.
struct Listener {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  Listener() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 8);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd); }
};

struct Posts : MainWindowPort {
  std::vector<uint32_t> messages;
  bool Post(uint32_t message, intptr_t, intptr_t) override {
    messages.push_back(message);
    return true;
  }
};

TEST(ServerSettings, PortTextIsOneTo65535) {
  const std::pair<const wchar_t*, int> cases[] = {
      {L"80", 80},     {L"1", 1},      {L"65535", 65535}, {L"08080", 8080},
      {L"0", -1},      {L"65536", -1}, {L"70000", -1},    {L"99999999999999999999", -1},
      {L"", -1},       {L"8o", -1},    {L"-80", -1},      {L" 80", -1},
  };
  for (const auto& [text, want] : cases) {
    const std::optional<uint16_t> port = ReadPortText(text);
    EXPECT_EQ(port ? *port : -1, want) << std::string(text, text + std::wcslen(text)).size();
  }
}

TEST(ServerSettings, ReachabilityIsATcpConnect) {
  Listener live;
  EXPECT_FALSE(TestServerConnection(L"127.0.0.1", static_cast<uint16_t>(live.port)));
  EXPECT_TRUE(TestServerConnection(L"127.0.0.1", static_cast<uint16_t>(DeadPort())));
  // A host name is not converted to an address, so it never passes.
  EXPECT_TRUE(TestServerConnection(L"localhost", static_cast<uint16_t>(live.port)));
}

TEST(ServerSettings, DialogRefusesDeadAndWrappedPortsThenStoresALiveOne) {
  kvxtest::TempDir dir;
  ResetClientConfig();
  std::wstring folder = L"C:" + dir.path().wstring();
  for (wchar_t& c : folder)
    if (c == L'/') c = L'\\';
  SetProgramFolder(folder);
  std::vector<std::wstring> notices;
  SetNotebox([&](int, const std::wstring& text) {
    notices.push_back(text);
    return 1;
  });
  Posts posts;
  SetMainWindow(&posts);
  Listener live;
  const int dead = DeadPort();
  // 70000 used to be cut to 4464: here 4464 listens, so a wrapped port
  // would pass the test and be stored.
  Listener wrapped;
  const std::wstring wrappedText = std::to_wstring(wrapped.port + 65536);

  pu::ScriptedUser::reset();
  pu::ScriptedUser::answerDialog({IDD_SERVER_CFG, "CServerCfgDlg",
                                  {pu::DialogAction::type(IDC_SERVER_PORT, L""),
                                   pu::DialogAction::press(IDC_OK_BUTTON),
                                   pu::DialogAction::type(IDC_SERVER_PORT, std::to_wstring(dead)),
                                   pu::DialogAction::press(IDC_OK_BUTTON),
                                   pu::DialogAction::type(IDC_SERVER_PORT, wrappedText),
                                   pu::DialogAction::press(IDC_OK_BUTTON),
                                   pu::DialogAction::type(IDC_SERVER_PORT, std::to_wstring(live.port)),
                                   pu::DialogAction::press(IDC_OK_BUTTON)}});
  CServerCfgDlg dialog;
  EXPECT_EQ(dialog.exec(), pu::IDOK);
  const std::vector<std::wstring> expected = {L"服务器IP或端口不能为空，请重新输入",
                                              L"配置无效,连接服务器失败，请重新配置",
                                              L"配置无效,连接服务器失败，请重新配置"};
  EXPECT_EQ(notices, expected);
  EXPECT_EQ(TheClientConfig().port.load(), live.port);
  EXPECT_EQ(posts.messages, std::vector<uint32_t>{WM_CLIENT_SERVERCHANGED});
  EXPECT_EQ(platform::base::getProfileInt(L"server_info", L"port", 0, ClientConfigPath()), live.port);

  // The same server again: closed without saving and without a restart.
  pu::ScriptedUser::answerDialog({IDD_SERVER_CFG, "CServerCfgDlg", {pu::DialogAction::press(IDC_OK_BUTTON)}});
  CServerCfgDlg again;
  EXPECT_EQ(again.exec(), pu::IDOK);
  EXPECT_EQ(posts.messages.size(), 1u);
  // The close button stores nothing.
  pu::ScriptedUser::answerDialog({IDD_SERVER_CFG, "CServerCfgDlg",
                                  {pu::DialogAction::type(IDC_SERVER_PORT, std::to_wstring(dead)),
                                   pu::DialogAction::press(IDC_CLOSE_BUTTON)}});
  CServerCfgDlg closed;
  EXPECT_EQ(closed.exec(), pu::IDCANCEL);
  EXPECT_EQ(TheClientConfig().port.load(), live.port);

  pu::ScriptedUser::reset();
  SetMainWindow(nullptr);
  SetNotebox(nullptr);
  SetProgramFolder(L"");
  ResetClientConfig();
}

// The port box takes digits only: typed letters, signs and blanks are not
// taken, so they never reach the accept step.
TEST(ServerSettings, ThePortBoxTakesDigitsOnly) {
  ResetClientConfig();
  pu::ScriptedUser::reset();
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"8080", L"8080"}, {L"8o8o", L"88"}, {L"-80", L"80"}, {L" 80 ", L"80"}, {L"abc", L""},
      {L"８０", L""},  // full-width digits are no ASCII digits
  };
  for (const auto& [typed, kept] : cases) {
    pu::ScriptedUser::answerDialog({IDD_SERVER_CFG, "CServerCfgDlg",
                                    {pu::DialogAction::type(IDC_SERVER_PORT, L""),
                                     pu::DialogAction::typeKeys(IDC_SERVER_PORT, typed),
                                     pu::DialogAction::end(pu::IDCANCEL)}});
    CServerCfgDlg dialog;
    EXPECT_EQ(dialog.exec(), pu::IDCANCEL);
    EXPECT_EQ(dialog.itemText(IDC_SERVER_PORT), kept) << platform::base::wideToUtf8(typed);
  }
  // The address box takes any text.
  pu::ScriptedUser::answerDialog({IDD_SERVER_CFG, "CServerCfgDlg",
                                  {pu::DialogAction::type(IDC_SERVER_ADDRESS, L""),
                                   pu::DialogAction::typeKeys(IDC_SERVER_ADDRESS, L"host-1.a"),
                                   pu::DialogAction::end(pu::IDCANCEL)}});
  CServerCfgDlg address;
  EXPECT_EQ(address.exec(), pu::IDCANCEL);
  EXPECT_EQ(address.itemText(IDC_SERVER_ADDRESS), L"host-1.a");
  pu::ScriptedUser::reset();
  ResetClientConfig();
}

TEST(SingleInstance, ASecondStartSendsTheActivationTagToTheFlaggedWindow) {
  // The first instance: it owns the mutex and flags its window.
  platform::base::NamedLock first(kRunOnceMutexName);
  ASSERT_FALSE(first.alreadyExists());
  std::vector<uintptr_t> tags;
  const pw::HWND window = pw::createWindow([&](pw::HWND w, pw::UINT m, pw::WPARAM wp, pw::LPARAM lp) -> pw::LRESULT {
    if (m == pw::WM_COPYDATA) {
      tags.push_back(reinterpret_cast<const pw::COPYDATASTRUCT*>(lp)->dwData);
      return 1;
    }
    return pw::defaultWindowProc(w, m, wp, lp);
  });
  ASSERT_TRUE(window);
  pw::setProperty(window, kMainWindowFlag, 1);
  EXPECT_TRUE(CheckSingleInstance(nullptr));
  EXPECT_EQ(tags, std::vector<uintptr_t>{ClientActivateTag});

  // While the first closes (no flagged window) a start still quits, silently.
  pw::removeProperty(window, kMainWindowFlag);
  EXPECT_TRUE(CheckSingleInstance(nullptr));
  EXPECT_EQ(tags.size(), 1u);
  pw::destroyWindow(window);
}

}  // namespace
