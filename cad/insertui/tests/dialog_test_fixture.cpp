/*
 * Prepares the dialog tests' surroundings: SetUp maps drive D: and the UNC host onto folders
 * inside the test's temp directory, the user-settings helpers write and read CATIA's encrypted
 * settings file, and the free functions let a test act on a dialog once it shows, press its
 * controls and save pictures of it. SetUp maps both roots before any dialog can touch D: or a
 * share, and TearDown unmaps them before the base fixture's own teardown.
 */
#include "dialog_test_fixture.h"

#include <filesystem>

#include <QTimer>

#include "cad/clientcfg/working_copy.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/ui/window_probe.h"
#include "platform/ui/scripted_user.h"

namespace pb = platform::base;
namespace pu = platform::ui;

namespace insertui_test {

void DialogTest::SetUp() {
  ClientCfgTest::SetUp();
  // The folder must exist before it is made drive D:'s root.
  std::filesystem::create_directories(DriveD());
  pb::setDriveRoot(L'D', DriveD());
  // The network: \\fileserver\parts is a share; no other server answers.
  std::filesystem::create_directories(UncRoot() + "/fileserver/parts");
  pb::setUncRoot(UncRoot());
  pu::ScriptedUser::setDialogTimeout(10000);
}

void DialogTest::TearDown() {
  pb::setDriveRoot(L'D', "");
  pb::setUncRoot("");
  ClientCfgTest::TearDown();
}

void DialogTest::WriteUserSet(const char* saveType, const std::wstring& saveAdd, const char* chooseNumber) {
  // The defaults are written in plain text to a cache file, wrapped into the encrypted container
  // at UserSetPath, and the plain copy is then deleted.
  const std::wstring plain = CacheDir() + L"\\plain.xml";
  const std::string ansi = Ansi(plain);
  const std::string add = pb::wideToGbk(saveAdd);
  const clientcfg::UserSetDefaults defaults{saveType, add.c_str(), chooseNumber, "uninitialized ", "_"};
  ASSERT_TRUE(clientcfg::WriteDefaultUserSet(ansi.c_str(), 6, defaults));
  WriteContainer(UserSetPath(), ReadBytes(plain));
  pb::deleteFile(plain);
}

clientcfg::CadUserSettings DialogTest::ReadUserSet() const {
  clientcfg::CadUserSettings settings;
  // ReadEncryptedFile passes the decrypted text to the lambda; if reading or parsing fails, the
  // test fails and the default-constructed settings are returned.
  EXPECT_TRUE(clientcfg::ReadEncryptedFile(UserSetPath(), [&](const char* plain) {
    return clientcfg::ReadUserSettings(plain, settings, 6);
  }));
  return settings;
}

void WhenShownImpl(std::function<bool(pu::Dialog&)> act) {
  // Every 5 ms the innermost open dialog, once it is visible, is passed to act; the timer stops
  // and deletes itself only after act returns true.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    auto open = pu::Dialog::openDialogs();
    if (open.empty() || !open.back()->isVisible()) return;
    if (!act(*open.back())) return;
    poll->stop();
    poll->deleteLater();
  });
  poll->start(5);
}

bool Press(pu::Dialog& dialog, int id) { return pu::ScriptedUser::apply(dialog, pu::DialogAction::press(id)); }

void SavePicture(QWidget* window, const char* name) {
  const std::string path = (std::filesystem::current_path() / name).string();
  EXPECT_TRUE(pu::savePicture(window, path)) << path;
}

}  // namespace insertui_test
