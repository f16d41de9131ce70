// CatiaDriver: construction, the CATIA end of the attach, the insert targets
// and the settings it reads.
#include "cad/drivers/catiadrive/catia_driver.h"

#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/working_copy.h"
#include "platform/base/text.h"
#include "platform/com/apartment.h"
#include "platform/com/variant.h"

namespace pb = platform::base;
namespace pc = platform::com;

namespace catiadrive {

const driverflow::CadConstants kCatiaConstants{
    clientcfg::kCadCATIA,
    L"CatiaUserSet.xml",
    L"CatiaCustomBom.xml",
    L"正在启动CATIA，请稍候...",
    L"启动CATIA失败，请重试！",
    "0517",
    "0517",
};

driverflow::DriverSpec CatiaDriverSpec() {
  driverflow::DriverSpec spec;
  spec.constants = kCatiaConstants;
  // The flow gets a CatiaFlowDriver, which owns a CatiaDriver built with the same two narrow
  // paths.
  spec.makeDriver = [](const char* customBomPath, const char* userSetPath) -> std::unique_ptr<driverflow::FlowDriver> {
    return std::make_unique<CatiaFlowDriver>(customBomPath, userSetPath);
  };
  return spec;
}

CatiaDriver::CatiaDriver(const char* customBomPath, const char* userSetPath) {
  // Only a successful initialise is remembered, so the destructor calls uninitialise at most once
  // and only to balance it.
  m_comInitialised = pc::succeeded(pc::initialize());
  if (customBomPath) m_customBomPath = pb::gbkToWide(customBomPath);
  if (userSetPath) m_userSetPath = pb::gbkToWide(userSetPath);
}

CatiaDriver::~CatiaDriver() {
  // The application pointer must go before COM is uninitialised, or its release would call into a
  // torn-down apartment.
  m_app = nullptr;
  if (m_comInitialised) pc::uninitialize();
}

bool CatiaDriver::TakeApplication(pc::IUnknown* running) {
  // Any earlier application is dropped first, so a failed query leaves m_app null and returns
  // false.
  m_app = nullptr;
  if (!running) return false;
  running->QueryInterface(cat::Application::iid, m_app.putVoid());
  return static_cast<bool>(m_app);
}

void CatiaDriver::AfterAttach() {
  if (m_app) m_app->put_Visible(pc::VARIANT_TRUE);  // the result is not looked at
}

namespace {

// The root product of the open product document at 1-based position, or null
// for a document that is not an assembly. Errors of the walk propagate.
ComPtr<cat::Product> RootProductAt(cat::Documents* documents, int32_t position,
                                   ComPtr<cat::ProductDocument>* productDoc) {
  ComPtr<cat::Document> doc;
  pc::check(documents->Item(pc::Variant(position), doc.put()), cat::Documents::iid);
  if (!doc) return nullptr;
  // A part or other document that is not a product fails this cast and yields null, so callers
  // skip it.
  ComPtr<cat::ProductDocument> assembly = doc.as<cat::ProductDocument>();
  if (!assembly) return nullptr;
  ComPtr<cat::Product> root;
  pc::check(assembly->get_Product(root.put()), cat::ProductDocument::iid);
  if (productDoc) *productDoc = assembly;
  return root;
}

int32_t DocumentCount(cat::Application* app, ComPtr<cat::Documents>& documents) {
  pc::check(app->get_Documents(documents.put()), cat::Application::iid);
  // A null collection counts as no documents.
  if (!documents) return 0;
  int32_t count = 0;
  pc::check(documents->get_Count(&count), cat::Collection::iid);
  return count;
}

}  // namespace

int CatiaDriver::CollectInsertTargets(int* count, wchar_t** table) {
  if (!m_app || !count || !table) return 1;
  ComPtr<cat::Documents> documents;
  const int32_t total = DocumentCount(m_app.get(), documents);
  int listed = 0;
  // The slot limit counts documents walked, not names listed: with kTargetSlots at 10, an assembly
  // at position 11 is never seen even if earlier documents were parts.
  for (int32_t i = 0; i < total && i < driverflow::kTargetSlots; ++i) {
    // Only get_Name is guarded; a failing Item or get_Product throws out of this method.
    ComPtr<cat::Product> root = RootProductAt(documents.get(), i + 1, nullptr);
    if (!root) continue;
    pc::BSTR name = nullptr;
    try {
      pc::check(root->get_Name(&name), cat::BaseObject::iid);
    } catch (const pc::ComError&) {
      // Any partial string is freed before the document is skipped.
      pc::freeString(name);
      continue;
    }
    // The name goes to the table unfreed, so whoever holds the table owns it; listed never exceeds
    // i, so it stays within the slots.
    table[listed++] = name;
  }
  *count = listed;
  return 0;
}

int CatiaDriver::ActivateInsertTarget(wchar_t** name) {
  if (!m_app || !name || !*name) return 1;
  ComPtr<cat::Documents> documents;
  const int32_t total = DocumentCount(m_app.get(), documents);
  for (int32_t i = 0; i < total && i < driverflow::kTargetSlots; ++i) {
    ComPtr<cat::ProductDocument> assembly;
    ComPtr<cat::Product> root = RootProductAt(documents.get(), i + 1, &assembly);
    if (!root) continue;
    try {
      pc::Bstr rootName;
      pc::check(root->get_Name(rootName.put()), cat::BaseObject::iid);
      if (rootName.view() != std::wstring_view(*name)) continue;  // case counts
      pc::check(assembly->Activate(), cat::Document::iid);
      return 0;
    } catch (const pc::ComError&) {
      // The walk goes on with the next document.
    }
  }
  // No assembly root had exactly this name, or every match failed to activate.
  return 2;
}

void CatiaDriver::ReadSettings() {
  clientcfg::ReadEncryptedFile(m_userSetPath, [this](const char* plain) {
    // The record is reset because ReadUserSettings appends naming modes; the lambda returns true
    // even when the file was not read.
    m_settings = clientcfg::CadUserSettings{};
    clientcfg::ReadUserSettings(plain, m_settings, clientcfg::kCadCATIA);
    return true;
  });
}

void CatiaDriver::LoadBomItems() {
  // Cleared before the read, so a path with no GBK form, where the reader never runs, leaves the
  // list empty.
  m_bomItems.clear();
  clientcfg::ReadEncryptedFile(m_customBomPath, [this](const char* plain) {
    clientcfg::CustomBomDocument document;
    document.Load(pb::gbkToWide(plain));
    m_bomItems = document.Items();
    return true;
  });
}

}  // namespace catiadrive
