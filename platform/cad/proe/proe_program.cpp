// The simulated Pro/ENGINEER as a CAD program of the host. It starts an
// add-in as Pro/ENGINEER's DLL mode does: user_initialize with the program's
// arguments, its version text and build text, and user_terminate at the end
// of the session. The version text comes from the CAD arguments
// ("--version <text>"; default "Wildfire 4.0").
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/cad/framework/cad_program.h"
#include "platform/cad/proe/proesim.h"

namespace {

using UserInitialize = int (*)(int argc, char* argv[], char* version, char* build, wchar_t errorText[80]);
using UserTerminate = void (*)();

class ProeProgram : public platform::cad::CadProgram {
 public:
  explicit ProeProgram(const platform::cad::CadHostContext* host) {
    proesim::reset();
    if (host)
      for (size_t i = 0; i + 1 < host->arguments.size(); ++i)
        if (host->arguments[i] == "--version") version_ = host->arguments[i + 1];
  }
  platform::cad::Simulation& simulation() override { return proesim::simulation(); }

  bool loadAddin(void* library, const std::wstring& addinPath, std::string& error) override {
    auto initialize = reinterpret_cast<UserInitialize>(platform::base::getProcAddress(library, "user_initialize"));
    terminate_ = reinterpret_cast<UserTerminate>(platform::base::getProcAddress(library, "user_terminate"));
    if (!initialize || !terminate_) {
      error = "the add-in has no user_initialize or user_terminate";
      return false;
    }
    // The version text as the ANSI code page has it.
    std::string version = platform::base::wideToGbk(platform::base::utf8ToWide(version_));
    std::string build = "K-01-01";
    std::string program = platform::base::wideToUtf8(addinPath);
    std::vector<char*> argv{program.data(), nullptr};
    wchar_t errorText[80] = {};
    proesim::simulation().call("user_initialize", {{"version", version_}});
    const int status = initialize(1, argv.data(), version.data(), build.data(), errorText);
    if (status != 0) {
      error = "user_initialize answered " + std::to_string(status) + ": " + platform::base::wideToUtf8(errorText);
      terminate_ = nullptr;
      return false;
    }
    return true;
  }

  void unloadAddin() override {
    if (!terminate_) return;
    proesim::simulation().call("user_terminate");
    terminate_();
    terminate_ = nullptr;
  }

 private:
  std::string version_ = "Wildfire 4.0";
  UserTerminate terminate_ = nullptr;
};

}  // namespace

extern "C" CADSIM_PROGRAM_API platform::cad::CadProgram* kvxCreateCadProgram(const platform::cad::CadHostContext* host) {
  return new ProeProgram(host);
}
