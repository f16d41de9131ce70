// The simulated CAXA 3D as a CAD program of the host. It starts an add-in as
// CAXA does: the add-in library's class object makes the add-in server,
// whose InitSelf gets the add-in site; at the end DeInitSelf stops it. The
// server's class id comes from the CAD arguments ("--server {...}").
#include "platform/base/module.h"
#include "platform/cad/caxa/caxasim.h"
#include "platform/cad/framework/cad_program.h"
#include "platform/com/class_object.h"

namespace {

namespace pcom = platform::com;

class CaxaProgram : public platform::cad::CadProgram {
 public:
  explicit CaxaProgram(const platform::cad::CadHostContext* host) {
    caxasim::reset();
    if (host)
      for (size_t i = 0; i + 1 < host->arguments.size(); ++i)
        if (host->arguments[i] == "--server") server_ = pcom::parseGuid(host->arguments[i + 1]);
  }
  platform::cad::Simulation& simulation() override { return caxasim::simulation(); }

  bool loadAddin(void* library, const std::wstring&, std::string& error) override {
    if (!server_) {
      error = "no add-in server class id (--server {...})";
      return false;
    }
    auto entry = reinterpret_cast<pcom::DllGetClassObjectFunction>(
        platform::base::getProcAddress(library, pcom::kDllGetClassObjectSymbol));
    if (!entry) {
      error = "the add-in has no DllGetClassObject";
      return false;
    }
    pcom::ComPtr<pcom::IClassFactory> factory;
    if (pcom::failed(entry(*server_, pcom::IClassFactory::iid, factory.putVoid())) || !factory) {
      error = "the add-in serves no class object for its server";
      return false;
    }
    caxasim::simulation().call("AddinServer.Create", {{"clsid", pcom::formatGuidA(*server_)}});
    if (pcom::failed(factory->CreateInstance(nullptr, caxasim::IZAddinServer::iid, server.putVoid())) || !server) {
      error = "the add-in server could not be created";
      return false;
    }
    caxasim::simulation().call("AddinServer.InitSelf");
    if (pcom::failed(server->InitSelf(caxasim::application()))) {
      error = "the add-in server refused to start";
      server->DeInitSelf();
      server.reset();
      return false;
    }
    return true;
  }

  // WM_COPYDATA with kRaiseEventCopyDataTag: an event of CAXA raised on the
  // add-in's sinks (caxasim::raiseEvent); the answer is its HRESULT.
  bool hostMessage(platform::win::UINT message, platform::win::WPARAM, platform::win::LPARAM lParam,
                   platform::win::LRESULT* result) override {
    if (message != platform::win::WM_COPYDATA || !lParam) return false;
    const auto* data = reinterpret_cast<const platform::win::COPYDATASTRUCT*>(lParam);
    if (data->dwData != caxasim::kRaiseEventCopyDataTag) return false;
    const char* bytes = static_cast<const char*>(data->lpData);
    const auto request =
        bytes ? nlohmann::json::parse(bytes, bytes + data->cbData, nullptr, false) : nlohmann::json();
    *result = static_cast<platform::win::LRESULT>(caxasim::raiseEvent(request));
    return true;
  }

  void unloadAddin() override {
    if (!server) return;
    caxasim::simulation().call("AddinServer.DeInitSelf");
    server->DeInitSelf();
    server.reset();
  }

 private:
  std::optional<pcom::CLSID> server_;
  pcom::ComPtr<caxasim::IZAddinServer> server;
};

}  // namespace

extern "C" CADSIM_PROGRAM_API platform::cad::CadProgram* kvxCreateCadProgram(const platform::cad::CadHostContext* host) {
  return new CaxaProgram(host);
}
