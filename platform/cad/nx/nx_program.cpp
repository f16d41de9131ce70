// The simulated UG NX as a CAD program of the host: at start-up it calls the
// user-function library's entry ufsta, as NX does for a library in its
// start-up folder, and keeps the library for the whole run. NX calls nothing
// of the library when it ends.
#include "platform/base/module.h"
#include "platform/cad/framework/cad_program.h"
#include "platform/cad/nx/nxsim.h"

namespace {

// The user-function start entry: a parameter text, a return code and the
// text's length.
using UfstaFunction = void (*)(char* parameter, int* returnCode, int length);

class NxProgram : public platform::cad::CadProgram {
 public:
  NxProgram() { nxsim::reset(); }
  platform::cad::Simulation& simulation() override { return nxsim::simulation(); }

  bool loadAddin(void* library, const std::wstring&, std::string& error) override {
    auto entry = reinterpret_cast<UfstaFunction>(platform::base::getProcAddress(library, "ufsta"));
    if (!entry) {
      error = "the library has no ufsta";
      return false;
    }
    nxsim::simulation().call("ufsta");
    char parameter[1] = {0};
    int returnCode = 0;
    entry(parameter, &returnCode, 0);
    return true;
  }

  void unloadAddin() override {}
};

}  // namespace

extern "C" CADSIM_PROGRAM_API platform::cad::CadProgram* kvxCreateCadProgram(const platform::cad::CadHostContext*) {
  return new NxProgram();
}
