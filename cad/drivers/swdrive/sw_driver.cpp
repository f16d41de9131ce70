// SwDriver: construction, the SolidWorks end of the attach, the settings it
// reads, the insert targets, and the entry flow's per-CAD parts.
#include "cad/drivers/swdrive/sw_driver.h"

#include <cwctype>
#include <memory>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/drivers/swdrive/sw_messages.h"
#include "platform/base/files.h"
#include "platform/com/apartment.h"
#include "platform/ui/message_box.h"

namespace pb = platform::base;
namespace pc = platform::com;

namespace swdrive {

const driverflow::CadConstants kSolidWorksConstants{
    clientcfg::kCadSolidWorks,
    L"SwUserSet.xml",
    L"SwCustomBom.xml",
    L"正在启动SolidWorks，请稍候...",
    L"启动SolidWorks失败，请重试！",
    "0354",
    "0355",
};

driverflow::DriverSpec SolidWorksDriverSpec() {
  driverflow::DriverSpec spec;
  spec.constants = kSolidWorksConstants;
  // The job's parameter pairs go from the loader to every driver object.
  auto params = std::make_shared<std::vector<clientcfg::ParamPair>>();
  spec.loadJob = [params](clientcfg::CadInsertInfo& job, clientcfg::InsertJobPaths& paths) {
    const int result = LoadInsertJob(job, paths);
    *params = job.Parameters;
    return result;
  };
  spec.makeDriver = [params](const char* customBomPath,
                             const char* userSetPath) -> std::unique_ptr<driverflow::FlowDriver> {
    return std::make_unique<SwFlowDriver>(customBomPath, userSetPath, *params);
  };
  spec.afterDownPath = [](const char* userSetPath, const clientcfg::CadInsertInfo& job) {
    const char* flag = job.IsLocalMakeModel ? "Yes" : "No";
    clientcfg::ChangeEncryptedFile(userSetPath ? pb::gbkToWide(userSetPath) : std::wstring(),
                                   [&](const char* plain) {
                                     return clientcfg::WriteDownPartPath(plain, "IsLocalMakeModel", flag);
                                   });
  };
  return spec;
}

int DocumentTypeOf(const std::wstring& path) {
  const std::wstring extension = pb::extensionOf(path);
  if (pb::compareNoCase(extension, L".sldprt") == 0) return kSwPart;
  if (pb::compareNoCase(extension, L".sldasm") == 0) return kSwAssembly;
  return kSwOther;
}

SwDriver::SwDriver(const char* customBomPath, const char* userSetPath) {
  m_comInitialised = pc::succeeded(pc::initialize());
  if (customBomPath) m_customBomPath = pb::gbkToWide(customBomPath);
  if (userSetPath) m_userSetPath = pb::gbkToWide(userSetPath);
}

SwDriver::~SwDriver() {
  m_app = nullptr;
  if (m_comInitialised) pc::uninitialize();
}

bool SwDriver::TakeApplication(pc::IUnknown* running) {
  m_app = nullptr;
  if (!running) return false;
  running->QueryInterface(ISldWorks::iid, reinterpret_cast<void**>(m_app.put()));
  return static_cast<bool>(m_app);
}

void SwDriver::ApplyApplicationSettings() {
  if (!m_app) return;
  // Results are not looked at.
  m_app->put_Visible(pc::VARIANT_TRUE);
  m_app->put_UserControl(pc::VARIANT_FALSE);
  m_app->put_CommandInProgress(pc::VARIANT_TRUE);
}

int SwDriver::LoadUserSettings() {
  clientcfg::CadUserSettings settings;
  clientcfg::ReadEncryptedFile(m_userSetPath, [&](const char* plain) {
    clientcfg::ReadUserSettings(plain, settings, clientcfg::kCadSolidWorks);
    return true;
  });
  m_settings = settings;
  m_saveType = settings.SaveType;
  m_saveFolder = settings.SaveFolder;
  const clientcfg::PartFileNameChoice name = clientcfg::PartFileNameOf(settings, clientcfg::kCadSolidWorks);
  m_fileName = name.name;
  m_modelPath = settings.DownPartPath;
  m_localMake = settings.IsLocalMakeModel;
  if (!pb::fileExists(m_modelPath)) {
    ShowFailure(L"下载零件失败，请检查！", "0364");
    m_modelPath += L"下载零件失败！";
    Trace(m_modelPath);
    return 1;
  }
  // The name becomes a file of the save folder (and local making deletes
  // that file first): a name that could name a path elsewhere is refused
  // and the download stays.
  if (!name.usable) {
    platform::ui::messageBox(nullptr, clientcfg::UnusableFileNameText(m_fileName), L"Vantor", platform::ui::MB_OK);
    return 1;
  }
  return 0;
}

int SwDriver::ScanTargets(int* count, wchar_t** table) {
  if (!count) return 1;
  *count = 0;
  if (!m_app || !table) return 1;
  ComPtr<pc::IDispatch> document;
  m_app->GetFirstDocument(document.put());
  while (document && *count < driverflow::kTargetSlots) {
    ComPtr<IModelDoc2> model;
    document->QueryInterface(IModelDoc2::iid, reinterpret_cast<void**>(model.put()));
    document = nullptr;
    // A document that is no model document ends the scan.
    if (!model) break;
    int32_t type = 0;
    model->GetType(&type);
    if (type == kSwAssembly) {
      // The title goes to the table as a BSTR, which the table's owner frees.
      pc::BSTR title = nullptr;
      model->GetTitle(&title);
      table[(*count)++] = title;
    }
    model->GetNext(document.put());
  }
  return 0;
}

int SwDriver::SelectTarget(const wchar_t* title) {
  if (!m_app || !title) return 1;
  pc::BSTR name = pc::allocString(title);
  int32_t error = 0;
  ComPtr<pc::IDispatch> document;
  m_app->ActivateDoc(name, pc::VARIANT_TRUE, &error, document.put());
  pc::freeString(name);
  return error != 0 ? 5 : 0;
}

}  // namespace swdrive
