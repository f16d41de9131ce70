// IvtDriver: attaches to the running Inventor and does the Inventor work of
// an insertion: listing the open assemblies as insert targets, activating the
// chosen one, opening the downloaded model or inserting it into the active
// assembly as an occurrence, saving it under the user's file name and writing
// the catalogue attributes. Inventor's objects are reached only through
// IDispatch::Invoke, by dispatch id.
#pragma once
#include <string>

#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/drivers/driverflow/driver_flow.h"
#include "platform/com/unknown.h"

namespace inventordrive {

using platform::com::ComPtr;
using platform::com::IDispatch;

// The per-CAD values of the entry flow.
extern const driverflow::CadConstants kInventorConstants;

// Document types.
inline constexpr int32_t kAssemblyDocument = 12291;
inline constexpr int32_t kPartDocument = 12290;

class IvtDriver {
 public:
  // Initialises COM on the calling thread; null paths give empty paths.
  IvtDriver(const char* customBomPath, const char* userSetPath);
  // Releases the application, then uninitialises COM.
  ~IvtDriver();
  IvtDriver(const IvtDriver&) = delete;
  IvtDriver& operator=(const IvtDriver&) = delete;

  // ---- attach (the flow's attach stores the application here) ----
  bool TakeApplication(platform::com::IUnknown* running);
  // Puts true into the application's visible flag.
  void AfterAttach();
  void ReleaseApplication() { m_app = nullptr; }
  IDispatch* Application() const { return m_app.get(); }

  // ---- insert targets ----
  // 0 listed; 1 without application or documents; -1 more than 260 documents.
  int CollectInsertTargets(int* count, wchar_t** table);
  // 0 activated; 2 no assembly bears the name; 1 without application or
  // documents (each shown as a message hint).
  int ActivateInsertTarget(const wchar_t* name);

  // ---- opening, insertion and saving ----
  // 0 opened (or nothing to do); 1 failed or not saved; 6 download missing.
  int OpenLibPart();
  // 0 inserted; 1 failed or no assembly active; 2 the target assembly was
  // never saved and the user did not save it; 6 download missing or not copied.
  int InsertLibPart();
  // 0 the active document was saved under the name the user chose; 1 not.
  int SaveAssemblyAs(std::wstring* chosenPath);
  int InsertIntoAssembly(const clientcfg::CadUserSettings& settings);
  // Saves the assembly's parts and sub-assemblies, then itself, into the
  // folder (ending in "\"); false when a save failed. The assembly itself is
  // saved only once all its parts were (never pointing at parts that are not
  // there); the path it goes to goes to savedAs.
  bool SaveInsertedAssembly(IDispatch* assembly, const std::wstring& folder, std::wstring* savedAs = nullptr);
  // Saves under the path; a failure is shown to the user and gives false.
  bool SaveDocumentAs(IDispatch* document, const std::wstring& path);
  // True on the Windows NT platform with major version 6.
  static bool IsWindowsVersion6();

  // The save folder of the settings: SaveAdd, else the download's folder,
  // with exactly one trailing backslash.
  static std::wstring SaveFolder(const clientcfg::CadUserSettings& settings);
  // The name the part is saved under in the folder and whether it may be
  // (clientcfg's one rule for the part's file name): a file of the name
  // with one of the extensions that is not this part's is never saved over.
  static clientcfg::PartFileNameChoice PartFileName(const clientcfg::CadUserSettings& settings,
                                                    const clientcfg::PartFolder& where = {});
  // True for a usable name; otherwise the user is told and nothing is done.
  static bool AcceptsName(const clientcfg::PartFileNameChoice& name);

  // ---- attributes ----
  // The mapped attributes and the part's key, as user properties; before
  // the document is saved, so that its file holds them.
  void WriteBomInfo(IDispatch* document, const clientcfg::CadUserSettings& settings);

  // Reads the user settings of the object's user-settings file.
  clientcfg::CadUserSettings ReadSettings() const;

 private:
  ComPtr<IDispatch> m_app;
  std::wstring m_customBomPath;
  std::wstring m_userSetPath;
  bool m_comInitialised = false;
};

// The driver object as the entry flow sees it.
class IvtFlowDriver : public driverflow::FlowDriver {
 public:
  IvtFlowDriver(const char* customBomPath, const char* userSetPath) : m_driver(customBomPath, userSetPath) {}
  bool TakeApplication(platform::com::IUnknown* running) override { return m_driver.TakeApplication(running); }
  void AfterAttach() override { m_driver.AfterAttach(); }
  void ReleaseApplication() override { m_driver.ReleaseApplication(); }
  int CollectInsertTargets(int* count, wchar_t** table) override { return m_driver.CollectInsertTargets(count, table); }
  int ActivateInsertTarget(wchar_t** name) override { return m_driver.ActivateInsertTarget(name ? *name : nullptr); }
  int InsertIntoActiveAssembly() override { return m_driver.InsertLibPart(); }
  int OpenOnItsOwn() override { return m_driver.OpenLibPart(); }

 private:
  IvtDriver m_driver;
};

driverflow::DriverSpec InventorDriverSpec();

}  // namespace inventordrive
