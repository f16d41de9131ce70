// IvtDriver: construction, the Inventor end of the attach, the insert
// targets and the settings it reads.
#include "cad/drivers/inventordrive/ivt_driver.h"

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/drivers/inventordrive/ivt_dispatch.h"
#include "cad/drivers/inventordrive/ivt_messages.h"
#include "platform/base/text.h"
#include "platform/base/version.h"
#include "platform/com/apartment.h"

namespace pb = platform::base;
namespace pc = platform::com;

namespace inventordrive {

// Per-CAD values that InventorDriverSpec hands to the entry flow: the names of the user-settings
// and attribute-mapping files, the two startup texts and their two hint codes.
const driverflow::CadConstants kInventorConstants{
    clientcfg::kCadInventor,
    L"IvtUserSet.xml",
    L"IvtCustomBom.xml",
    L"正在启动Inventor，请稍候...",
    L"启动Inventor失败，请重试！",
    "0382",
    "0383",
};

driverflow::DriverSpec InventorDriverSpec() {
  driverflow::DriverSpec spec;
  spec.constants = kInventorConstants;
  // Each call builds a new IvtFlowDriver, which initialises COM on the calling thread in its
  // constructor.
  spec.makeDriver = [](const char* customBomPath, const char* userSetPath) -> std::unique_ptr<driverflow::FlowDriver> {
    return std::make_unique<IvtFlowDriver>(customBomPath, userSetPath);
  };
  return spec;
}

IvtDriver::IvtDriver(const char* customBomPath, const char* userSetPath) {
  // Only a successful initialise is balanced by an uninitialise in the destructor.
  m_comInitialised = pc::succeeded(pc::initialize());
  if (customBomPath) m_customBomPath = pb::gbkToWide(customBomPath);
  if (userSetPath) m_userSetPath = pb::gbkToWide(userSetPath);
}

IvtDriver::~IvtDriver() {
  // The application is released first, while COM is still initialised on this thread.
  m_app = nullptr;
  if (m_comInitialised) pc::uninitialize();
}

bool IvtDriver::TakeApplication(pc::IUnknown* running) {
  // Clearing first means a failed query or a null object leaves no application from an earlier
  // attach.
  m_app = nullptr;
  if (!running) return false;
  // The HRESULT is ignored, so success is judged only by whether m_app was filled.
  running->QueryInterface(iid::kApplication, m_app.putVoid());
  return static_cast<bool>(m_app);
}

void IvtDriver::AfterAttach() {
  if (m_app) Put(m_app.get(), dispid::kAppVisible, Variant(true));  // the result is not looked at
}

int IvtDriver::CollectInsertTargets(int* count, wchar_t** table) {
  if (!count || !table) return 1;
  *count = 0;
  if (!m_app) return 1;
  ComPtr<IDispatch> documents = GetObject(m_app.get(), dispid::kAppDocuments);
  if (!documents) return 1;
  const int32_t total = GetInt(documents.get(), dispid::kCount);
  // The limit counts every open document, not only assemblies. One assembly and 260 parts give
  // 261, which returns -1 with nothing listed.
  if (total > driverflow::kTargetSlots) return -1;
  for (int32_t i = 1; i <= total; ++i) {
    ComPtr<IDispatch> document = GetItem(documents.get(), i);
    if (!document) continue;
    if (GetInt(document.get(), dispid::kDocType) != kAssemblyDocument) continue;
    // Each name is a newly allocated COM string added to the caller's table.
    table[(*count)++] = pc::allocString(GetText(document.get(), dispid::kDocDisplayName));
  }
  return 0;
}

int IvtDriver::ActivateInsertTarget(const wchar_t* name) {
  if (!m_app) {
    ShowErrorHint(L"无法关联指定CAD平台！", "0390");
    return 1;
  }
  ComPtr<IDispatch> documents = GetObject(m_app.get(), dispid::kAppDocuments);
  if (!documents) {
    ShowErrorHint(L"获取Inventor文档失败！", "0391");
    return 1;
  }
  // A null name becomes empty, so only an assembly with an empty display name could match it.
  const std::wstring wanted = name ? name : L"";
  const int32_t total = GetInt(documents.get(), dispid::kCount);
  for (int32_t i = 1; i <= total; ++i) {
    ComPtr<IDispatch> document = GetItem(documents.get(), i);
    if (!document || GetInt(document.get(), dispid::kDocType) != kAssemblyDocument) continue;
    // "frame.iam" does not match "Frame.iam".
    if (GetText(document.get(), dispid::kDocDisplayName) != wanted) continue;  // case counts
    Call(document.get(), dispid::kDocActivate);
    return 0;
  }
  // The chosen assembly was closed meanwhile: nothing is inserted, rather
  // than inserting into whichever document is active now.
  return 2;
}

clientcfg::CadUserSettings IvtDriver::ReadSettings() const {
  clientcfg::CadUserSettings settings;
  // If the callback never runs, the default-constructed settings are returned.
  clientcfg::ReadEncryptedFile(m_userSetPath, [&](const char* plain) {
    clientcfg::ReadUserSettings(plain, settings, clientcfg::kCadInventor);
    return true;
  });
  return settings;
}

bool IvtDriver::IsWindowsVersion6() {
  const pb::WindowsVersion version = pb::windowsVersion();
  // Version 6.1 or 6.0 on the NT platform gives true, and 10.0 gives false.
  return version.platformId == pb::VER_PLATFORM_WIN32_NT && version.major == 6;
}

}  // namespace inventordrive
