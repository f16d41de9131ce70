// Setup: starts the installer library setupcore, one instance at a time.
//
// setupcore lies in the folder "iref" beside this program. The libraries of
// that folder find each other through their own RUNPATH ($ORIGIN), which is
// what making "iref" the library search folder achieved on Windows; this
// program only loads setupcore from there and calls installerEntrance().
// Every failure (a second instance, no iref, no setupcore, no export) ends the
// program silently.
#include <string>

#include "platform/base/lock.h"
#include "platform/base/files.h"
#include "platform/base/module.h"

namespace pb = platform::base;

namespace {

// Not a name in a global namespace: "global/" with a forward slash is part of
// an ordinary local name.
constexpr const wchar_t* kSingleInstanceMutex = L"global/mutexForSingleInstance/{7AED131E-95C2-40c4-B2A3-AEB2577CB73C}";

using InstallerEntrance = int (*)();

class CInstallerApp {
 public:
  // The single-instance object is made while the application object is
  // constructed; it stays held until the process ends, which marks this
  // instance as running.
  CInstallerApp() {
    static pb::NamedLock instance(kSingleInstanceMutex);
    alreadyRunning_ = instance.alreadyExists();
  }

  void InitInstance() {
    if (alreadyRunning_) return;
    const std::wstring program = pb::programPath();
    const std::wstring folder = pb::folderOf(program);
    // setupcore stays loaded until the process ends.
    void* setupcore = pb::loadLibrary(folder + L"\\iref\\setupcore.dll");
    if (!setupcore) return;
    if (auto entrance = reinterpret_cast<InstallerEntrance>(pb::getProcAddress(setupcore, "installerEntrance"))) {
      entrance();
    }
  }

 private:
  bool alreadyRunning_ = false;
};

CInstallerApp theApp;

}  // namespace

int main() {
  theApp.InitInstance();
  return 0;
}
