// The simulated SolidWorks as the host program plays it for an add-in. As
// SolidWorks does, it finds the add-in's class under its add-ins key
// (HKEY_LOCAL_MACHINE\SOFTWARE\SolidWorks\AddIns\{clsid}) whose in-process
// server is the add-in library, or takes the class id from the arguments
// ("--addin-clsid {...}"); it creates the add-in through the library's class
// object, connects it with the application and a cookie, and disconnects it
// at the end. Commands picked by the user are the method names of the
// add-in's menu items and toolbar buttons.
#include <cstdlib>
#include <cwctype>
#include <optional>

#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/base/text.h"
#include "platform/cad/framework/cad_program.h"
#include "platform/cad/sldworks/sldworks_addins.h"
#include "platform/cad/sldworks/sldworks_state.h"
#include "platform/com/apartment.h"
#include "platform/com/class_object.h"
#include "platform/com/variant.h"

namespace platform::cad::sldworks {

namespace pb = platform::base;
namespace pc = platform::com;
namespace reg = platform::base::registry;

namespace {

constexpr const wchar_t* kAddinsKey = L"SOFTWARE\\SolidWorks\\AddIns";
// The cookie the program gives its add-in.
constexpr int32_t kAddinCookie = 1;

// The file of a library path, without a "lib" prefix or extension, lower case.
std::wstring libraryStem(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  std::wstring name = pb::fileNameOf(path);
  if (const size_t dot = name.find(L'.'); dot != std::wstring::npos) name.resize(dot);
  if (name.size() > 3 && pb::compareNoCase(name.substr(0, 3), L"lib") == 0) name = name.substr(3);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return name;
}

class SldWorksProgram final : public platform::cad::CadProgram {
 public:
  explicit SldWorksProgram(const platform::cad::CadHostContext* host) {
    pc::initialize();
    // Installed as the program is, with the ProgIDs of its major version
    // (that of --revision, else 20), so that programs that look for a
    // running SolidWorks by its ProgID find it.
    Installation installation;
    installation.startupDelayMs = 0;
    if (host)
      for (size_t i = 0; i + 1 < host->arguments.size(); ++i)
        if (host->arguments[i] == "--revision") installation.version = std::atoi(host->arguments[i + 1].c_str());
    if (installation.version <= 0) installation.version = 20;
    install(installation);
    model_ = &start();
    if (host)
      for (size_t i = 0; i + 1 < host->arguments.size(); ++i) {
        if (host->arguments[i] == "--addin-clsid") clsid_ = pc::parseGuid(pb::utf8ToWide(host->arguments[i + 1]));
        if (host->arguments[i] == "--revision") AddinHost(*model_).setRevision(pb::utf8ToWide(host->arguments[i + 1]));
        if (host->arguments[i] == "--open") opens_.push_back(pb::utf8ToWide(host->arguments[i + 1]));
      }
  }
  ~SldWorksProgram() override { stop(); }

  platform::cad::Simulation& simulation() override { return model_->impl(); }

  bool loadAddin(void* library, const std::wstring& addinPath, std::string& error) override {
    // Documents the user had open before the add-in was turned on.
    for (const auto& path : opens_) {
      int32_t openError = 0;
      if (!model_->impl().open(path, &openError)) {
        error = "cannot open " + pb::wideToUtf8(path);
        return false;
      }
    }
    const std::optional<pc::CLSID> clsid = clsid_ ? clsid_ : registeredClass(addinPath);
    if (!clsid) {
      error = "no add-in class of this library under HKEY_LOCAL_MACHINE\\SOFTWARE\\SolidWorks\\AddIns";
      return false;
    }
    auto entry = reinterpret_cast<pc::DllGetClassObjectFunction>(
        pb::getProcAddress(library, pc::kDllGetClassObjectSymbol));
    if (!entry) {
      error = "the add-in has no DllGetClassObject";
      return false;
    }
    pc::ComPtr<pc::IClassFactory> factory;
    if (pc::failed(entry(*clsid, pc::IClassFactory::iid, factory.putVoid())) || !factory) {
      error = "the add-in serves no class object for " + pc::formatGuidA(*clsid);
      return false;
    }
    model_->impl().call("Addin.Create", {{"clsid", pc::formatGuidA(*clsid)}});
    if (pc::failed(factory->CreateInstance(nullptr, ISwAddin::iid, addin_.putVoid())) || !addin_) {
      error = "the add-in object could not be created";
      return false;
    }
    model_->impl().call("Addin.ConnectToSW", {{"cookie", kAddinCookie}});
    VARIANT_BOOL connected = pc::VARIANT_FALSE;
    const HRESULT hr = addin_->ConnectToSW(model_->impl().application.get(), kAddinCookie, &connected);
    if (pc::failed(hr)) {
      error = "the add-in refused to connect";
      addin_.reset();
      return false;
    }
    return true;
  }

  void unloadAddin() override {
    if (!addin_) return;
    model_->impl().call("Addin.DisconnectFromSW");
    VARIANT_BOOL status = pc::VARIANT_FALSE;
    addin_->DisconnectFromSW(&status);
    addin_.reset();
  }

  bool runCommand(const std::string& name, std::string& answer) override {
    pc::Variant result;
    const HRESULT hr = AddinHost(*model_).invokeCommand(pb::utf8ToWide(name), &result);
    if (hr == pc::E_INVALIDARG) {
      answer = "no menu item or toolbar button calls " + name;
      return false;
    }
    answer = "answered " + std::to_string(static_cast<uint32_t>(hr));
    return true;
  }

 private:
  // The class under the add-ins key whose in-process server is this library.
  static std::optional<pc::CLSID> registeredClass(const std::wstring& addinPath) {
    const std::wstring wanted = libraryStem(addinPath);
    for (const auto& key : reg::subKeys(pb::RegistryRoot::LocalMachine, kAddinsKey)) {
      const auto clsid = pc::parseGuid(key);
      if (!clsid) continue;
      const auto server = reg::getString(pb::RegistryRoot::ClassesRoot, L"CLSID\\" + key + L"\\InprocServer32", L"");
      if (server && libraryStem(*server) == wanted) return clsid;
    }
    return std::nullopt;
  }

  Model* model_ = nullptr;
  std::optional<pc::CLSID> clsid_;
  std::vector<std::wstring> opens_;
  pc::ComPtr<ISwAddin> addin_;
};

}  // namespace

}  // namespace platform::cad::sldworks

extern "C" CADSIM_PROGRAM_API platform::cad::CadProgram* kvxCreateCadProgram(const platform::cad::CadHostContext* host) {
  return new platform::cad::sldworks::SldWorksProgram(host);
}
