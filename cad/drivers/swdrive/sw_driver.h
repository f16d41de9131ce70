// SwDriver: attaches to the running SolidWorks and does the SolidWorks work
// of an insertion: listing the open assemblies as insert targets, activating
// the chosen one, inserting the part into it as a component or opening it on
// its own, converting STEP downloads, writing the catalogue attributes as
// custom properties, and making the part locally from a model XML.
#pragma once
#include <string>
#include <vector>

#include "cad/clientcfg/insert_job.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/drivers/driverflow/driver_flow.h"
#include "platform/cad/sldworks/sldworks_interfaces.h"
#include "platform/com/unknown.h"

namespace swdrive {

using platform::cad::sldworks::IAssemblyDoc;
using platform::cad::sldworks::IModelDoc2;
using platform::cad::sldworks::ISldWorks;
using platform::com::ComPtr;

extern const driverflow::CadConstants kSolidWorksConstants;

// Document types as the driver passes them.
inline constexpr int kSwPart = 1;
inline constexpr int kSwAssembly = 2;
inline constexpr int kSwOther = -1;

// The type of a path from the text after its last "." (ignoring case).
int DocumentTypeOf(const std::wstring& path);

class SwDriver {
 public:
  // Narrow paths of the attribute mapping and the user settings; null gives
  // empty. Initialises COM on the calling thread.
  SwDriver(const char* customBomPath, const char* userSetPath);
  ~SwDriver();
  SwDriver(const SwDriver&) = delete;
  SwDriver& operator=(const SwDriver&) = delete;

  bool TakeApplication(platform::com::IUnknown* running);
  // The three application settings: true, false, true.
  void ApplyApplicationSettings();
  void ReleaseApplication() { m_app = nullptr; }
  ISldWorks* Application() const { return m_app.get(); }

  int LoadUserSettings();
  int ScanTargets(int* count, wchar_t** table);
  int SelectTarget(const wchar_t* title);
  int InsertLibPart(std::vector<clientcfg::ParamPair> params);
  int OpenLibPart(std::vector<clientcfg::ParamPair> params);
  // Consumes one reference of each interface.
  int InsertComponent(IAssemblyDoc* assembly, ISldWorks* app, std::wstring partPath);

  // What LoadUserSettings read.
  int m_saveType = 0;
  std::wstring m_saveFolder, m_fileName, m_modelPath, m_modelXmlPath;
  bool m_localMake = false;

 private:
  // The part's name in the save folder, once it is known (part_file_name.h):
  // no file of another part is saved over.
  void NameInSaveFolder();
  // Asks for the assembly's path when it was never saved: 0 saved, 2 not.
  int SaveUnsavedAssembly(IModelDoc2* document, std::wstring& path);
  void WriteAttributes(IModelDoc2* document);

  ComPtr<ISldWorks> m_app;
  std::wstring m_customBomPath, m_userSetPath;
  clientcfg::CadUserSettings m_settings;  // as LoadUserSettings read them
  bool m_comInitialised = false;
};

// Consumes one reference of the application.
int ConvertStepToSw(std::wstring& path, ISldWorks* app);

// ---- local model making ----
inline constexpr int kMadeLocally = 750;
int MakeModelLocally(SwDriver& driver, const std::wstring& modelXmlPath, const std::wstring& saveFolder,
                     const std::wstring& fileName, std::wstring& partPath, std::vector<clientcfg::ParamPair> params);
int ApplyModelParams(const std::wstring& featstorePath, const std::wstring& modelXmlPath,
                     const std::vector<clientcfg::ParamPair>& params);

// ---- the modelling package ----
// The folder of swdrive's own module, without a trailing "\".
std::wstring OwnFolder();
// The common loader; then, for the process's first job with local making,
// the package installed in swdrive's folder as "ModellingPackage.zip" (the
// job's name for it is not used) and unpacked there, after what killed
// installs left is cleared. A package that cannot be unpacked is removed.
// The install takes turns only with this user's installs into that folder.
int LoadInsertJob(clientcfg::CadInsertInfo& job, clientcfg::InsertJobPaths& paths);
// Copies the package to `destination` unless a regular file there has its
// time; a link, FIFO or device there is replaced, a folder moved aside. 1
// when the copy is in place; 0, with the hint shown, when it cannot be put.
int UpdateModelFile(const std::wstring& source, const std::wstring& destination);
// "[%Y%m%d%H%M%S]" of a file time (UTC, 100 ns since 1601) in local time;
// empty when it cannot be converted.
std::wstring FormatFileTime(uint64_t fileTimeUtc);
// Unpacks the package into the folder: only plain file names, only the
// modelling libraries, never over a library loaded in this process. False
// when the package cannot be read, is not a regular file itself (a link, a
// FIFO, a folder), or holds an entry with a folder or ".." or one name twice.
bool UnpackModellingPackage(const std::wstring& package, const std::wstring& folder);
// True after an unpack failed in this process: local model making stops.
bool PackageUnpackFailed();

class SwFlowDriver : public driverflow::FlowDriver {
 public:
  SwFlowDriver(const char* customBomPath, const char* userSetPath, std::vector<clientcfg::ParamPair> params)
      : m_driver(customBomPath, userSetPath), m_params(std::move(params)) {}
  bool TakeApplication(platform::com::IUnknown* running) override { return m_driver.TakeApplication(running); }
  void AfterAttach() override { m_driver.ApplyApplicationSettings(); }
  void ReleaseApplication() override { m_driver.ReleaseApplication(); }
  int CollectInsertTargets(int* count, wchar_t** table) override { return m_driver.ScanTargets(count, table); }
  int ActivateInsertTarget(wchar_t** name) override { return m_driver.SelectTarget(name ? *name : nullptr); }
  int InsertIntoActiveAssembly() override { return m_driver.InsertLibPart(m_params); }
  int OpenOnItsOwn() override { return m_driver.OpenLibPart(m_params); }

 private:
  SwDriver m_driver;
  std::vector<clientcfg::ParamPair> m_params;
};

driverflow::DriverSpec SolidWorksDriverSpec();

}  // namespace swdrive
