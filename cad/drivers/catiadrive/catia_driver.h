// CatiaDriver: attaches to the running CATIA through its automation
// interfaces and does the CATIA work of an insertion: listing the open
// assemblies as insert targets, activating the chosen one, opening the
// downloaded model, inserting it as a component and placing it, saving it
// under the user's file name and writing the catalogue attributes.
#pragma once
#include <string>
#include <vector>

#include "cad/clientcfg/custom_bom.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/drivers/driverflow/driver_flow.h"
#include "platform/cad/catia/catia_interfaces.h"
#include "platform/com/unknown.h"

namespace catiadrive {

namespace cat = platform::cad::catia;
using platform::com::ComPtr;

// The per-CAD values of the entry flow.
extern const driverflow::CadConstants kCatiaConstants;

class CatiaDriver {
 public:
  // Initialises COM on the calling thread; null paths give empty paths.
  CatiaDriver(const char* customBomPath, const char* userSetPath);
  // Releases the application, then uninitialises COM.
  ~CatiaDriver();
  CatiaDriver(const CatiaDriver&) = delete;
  CatiaDriver& operator=(const CatiaDriver&) = delete;

  // ---- attach (the flow's attach stores the application here) ----
  bool TakeApplication(platform::com::IUnknown* running);
  // Sets the application's visible flag once attached.
  void AfterAttach();
  void ReleaseApplication() { m_app = nullptr; }
  cat::Application* Application() const { return m_app.get(); }

  // ---- insert targets ----
  // 0 listed; 1 without application or with a null argument.
  int CollectInsertTargets(int* count, wchar_t** table);
  // 0 activated; 2 not found; 1 without application or name.
  int ActivateInsertTarget(wchar_t** name);

  // ---- opening and insertion ----
  // Opens the downloaded model. The download is deleted once CATIA opened
  // it, unless the caller keeps it until it has used the model.
  bool LoadAndOpenStep(ComPtr<cat::PartDocument>& partDoc, ComPtr<cat::ProductDocument>& productDoc,
                       ComPtr<cat::Product>& product, bool deleteDownload = true);
  // 0 done; 6 not opened; -1 save failed.
  int OpenLibPart();
  ComPtr<cat::Product> GetSingleSelectedProduct();
  // 0 done; -1 nothing to insert into or not opened; 1 no application;
  // 2 receiving assembly never saved, or the component was not added.
  int InsertLibPart();
  bool SetProductPosition(cat::Selection* selection, cat::Product* component);

  // ---- naming and saving ----
  std::wstring BuildSaveFolder(const std::wstring& folderHint) const;
  bool SavePartDocument(cat::PartDocument* document, const std::wstring& folderHint, bool useFileName);
  bool SaveProductDocument(cat::ProductDocument* document, const std::wstring& folderHint, bool useFileName);
  // The name a model is saved under and whether CATIA may take it
  // (clientcfg's one rule for the part's file name).
  clientcfg::PartFileNameChoice EffectiveFileName() const;
  // Takes the first name of the part's sequence that is free where it is
  // saved (clientcfg's part_file_name.h); the product's part number follows.
  void NameInFolder(const clientcfg::PartFolder& where, cat::Product* product);
  // The folder of a model saved without a receiving assembly.
  std::wstring OwnSaveFolder() const;

  // ---- attributes ----
  int WriteBomInfo(cat::Product* product);

  // For tests: what the object read.
  const clientcfg::CadUserSettings& Settings() const { return m_settings; }
  const std::vector<clientcfg::BomItem>& BomItems() const { return m_bomItems; }
  void SetSettings(const clientcfg::CadUserSettings& settings) {
    m_settings = settings;
    m_downPartPath = settings.DownPartPath;
    m_fileName = EffectiveFileName().name;
  }

 private:
  void ReadSettings();
  void LoadBomItems();
  // The component an insertion leaves selected is recorded beside the user
  // settings, so that the next insertion, in another driver object, does not
  // take it for the user's choice of receiver. The record names the CATIA
  // session too: in a later session a selection of that component is the
  // user's.
  static constexpr const wchar_t* kLeftSelectedRecord = L"CatiaLeftSelected.txt";
  std::string ComponentKey(cat::Document* document, cat::Product* component) const;
  std::wstring LeftSelectedRecordPath() const;
  void RecordLeftSelected(cat::Document* document, cat::Product* component) const;
  bool WasLeftSelected(cat::Document* document, cat::Product* product) const;

  std::vector<clientcfg::BomItem> m_bomItems;
  std::wstring m_fileName;      // the settings' FileName when a model was opened
  std::wstring m_downPartPath;  // the downloaded model file
  ComPtr<cat::Application> m_app;
  std::wstring m_customBomPath;
  std::wstring m_userSetPath;
  clientcfg::CadUserSettings m_settings;
  bool m_comInitialised = false;
};

// The driver object as the entry flow sees it.
class CatiaFlowDriver : public driverflow::FlowDriver {
 public:
  CatiaFlowDriver(const char* customBomPath, const char* userSetPath) : m_driver(customBomPath, userSetPath) {}
  bool TakeApplication(platform::com::IUnknown* running) override { return m_driver.TakeApplication(running); }
  void AfterAttach() override { m_driver.AfterAttach(); }
  void ReleaseApplication() override { m_driver.ReleaseApplication(); }
  int CollectInsertTargets(int* count, wchar_t** table) override { return m_driver.CollectInsertTargets(count, table); }
  int ActivateInsertTarget(wchar_t** name) override { return m_driver.ActivateInsertTarget(name); }
  int InsertIntoActiveAssembly() override { return m_driver.InsertLibPart(); }
  int OpenOnItsOwn() override { return m_driver.OpenLibPart(); }

 private:
  CatiaDriver m_driver;
};

driverflow::DriverSpec CatiaDriverSpec();

}  // namespace catiadrive
