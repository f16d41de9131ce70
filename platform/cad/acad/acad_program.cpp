// The simulated AutoCAD as a CAD program of the host: it loads an add-in
// through its entry point, as AutoCAD loads a module, and unloads it again.
#include "platform/base/module.h"
#include "platform/cad/acad/acadsim.h"
#include "platform/cad/acad/acrx.h"
#include "platform/cad/framework/cad_program.h"

namespace {

class AcadProgram : public platform::cad::CadProgram {
 public:
  AcadProgram() { acadsim::reset(); }
  platform::cad::Simulation& simulation() override { return acadsim::simulation(); }

  bool loadAddin(void* library, const std::wstring&, std::string& error) override {
    entry_ = reinterpret_cast<AcRxEntryPointFunction>(platform::base::getProcAddress(library, kAcRxEntryPointSymbol));
    if (!entry_) {
      error = "the add-in has no acrxEntryPoint";
      return false;
    }
    acadsim::note("acrxEntryPoint", {{"message", AcRx::kInitAppMsg}});
    if (entry_(AcRx::kInitAppMsg, this) != AcRx::kRetOK) {
      error = "the add-in refused to load";
      entry_ = nullptr;
      return false;
    }
    return true;
  }

  void unloadAddin() override {
    if (!entry_) return;
    acadsim::note("acrxEntryPoint", {{"message", AcRx::kUnloadAppMsg}});
    entry_(AcRx::kUnloadAppMsg, this);
    entry_ = nullptr;
  }

 private:
  AcRxEntryPointFunction entry_ = nullptr;
};

}  // namespace

extern "C" CADSIM_PROGRAM_API platform::cad::CadProgram* kvxCreateCadProgram(const platform::cad::CadHostContext*) {
  return new AcadProgram();
}
