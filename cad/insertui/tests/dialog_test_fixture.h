// Fixture of the settings and insert-option dialog tests: the client
// configuration folders of clientcfg's fixture, drive D: in the test's own
// folder, the CAD's two settings files, and running a dialog with a callback
// once it shows.
#pragma once
#include <functional>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "cad/clientcfg/user_settings.h"
#include "clientcfg_test_util.h"
#include "platform/ui/dialog.h"

namespace insertui_test {

class DialogTest : public clientcfg_test::ClientCfgTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // CATIA's files in the settings folder.
  std::wstring UserSetPath() const { return CfgDir() + L"\\CatiaUserSet.xml"; }
  std::wstring BomPath() const { return CfgDir() + L"\\CatiaCustomBom.xml"; }
  std::string UserSetAnsi() const { return Ansi(UserSetPath()); }
  std::string BomAnsi() const { return Ansi(BomPath()); }
  // Drive D: is a folder of the test.
  std::string DriveD() const { return temp_.str() + "/d"; }
  // The host folder of the network shares.
  std::string UncRoot() const { return temp_.str() + "/unc"; }

  // Writes CATIA's user settings as a container: the defaults of a new file,
  // then the given save type and folder and ChooseNumber.
  void WriteUserSet(const char* saveType, const std::wstring& saveAdd, const char* chooseNumber = "2");
  // The user settings in the file now.
  clientcfg::CadUserSettings ReadUserSet() const;
  static std::string Bytes(const std::wstring& path) { return ReadBytes(path); }
};

// Runs `act` on the GUI thread once a dialog of class T is the innermost
// open dialog, and again each time after until it has run once (a callback
// that returns void) or has returned true.
template <class T, class F>
void WhenShown(F act) {
  WhenShownImpl([act](platform::ui::Dialog& d) mutable {
    auto* t = dynamic_cast<T*>(&d);
    if (!t) return false;
    if constexpr (std::is_void_v<decltype(act(*t))>) {
      act(*t);
      return true;
    } else {
      return static_cast<bool>(act(*t));
    }
  });
}
void WhenShownImpl(std::function<bool(platform::ui::Dialog&)> act);

// Clicks a control as the user does (a button's click, a radio's check).
bool Press(platform::ui::Dialog& dialog, int id);
// Saves a picture of the window beside the test program.
void SavePicture(QWidget* window, const char* name);

}  // namespace insertui_test
