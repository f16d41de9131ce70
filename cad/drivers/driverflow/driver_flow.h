// The entry flow that the three driver libraries share: read the insert job,
// attach to the running CAD program (starting it behind a wait hint when it
// does not run), create or update the user settings (first-run settings
// dialog included), store the downloaded model's path, list the insert
// targets, let the user choose and run the insertion.
//
// A driver library gives the flow its per-CAD constants and a maker of its
// driver objects; the CAD work itself (attaching to the application
// interface, listing and activating targets, inserting, opening) is the
// driver object's.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "cad/clientcfg/insert_job.h"

namespace platform::com {
struct IUnknown;
}

namespace driverflow {

// Results of the exports beside the driver's own insertion results.
inline constexpr int kNothingInserted = -2;
inline constexpr int kNotAttached = 4;
inline constexpr int kJobRefused = 8;
inline constexpr int kTargetSlots = 260;

struct CadConstants {
  int cadType;                        // CadType passed to insertui
  const wchar_t* userSetFile;         // in "CADClientCfg"
  const wchar_t* customBomFile;       // in "CADClientCfg"
  const wchar_t* waitHintText;        // shown while the program starts
  const wchar_t* attachFailureText;   // shown when it could not be attached
  const char* unregisteredCode;       // the ProgID is not registered
  const char* notAttachedCode;        // nothing attached after waiting
};

// The driver object's operations that the flow calls.
class FlowDriver {
 public:
  virtual ~FlowDriver() = default;
  // Queries the running program for the CAD's application interface and
  // keeps it (releasing any held before); false when it offers none.
  virtual bool TakeApplication(platform::com::IUnknown* running) = 0;
  // What the driver sets on the application once attached.
  virtual void AfterAttach() = 0;
  // Lets the application interface go (the export's own attach keeps it
  // only to make sure that the program runs).
  virtual void ReleaseApplication() = 0;
  // Fills the table (names owned by the table's owner, freed with
  // platform::com::freeString) and the count: 0 listed.
  virtual int CollectInsertTargets(int* count, wchar_t** table) = 0;
  // 0 when the named target is now the active one.
  virtual int ActivateInsertTarget(wchar_t** name) = 0;
  // Inserts the part into the active assembly; the driver's result.
  virtual int InsertIntoActiveAssembly() = 0;
  // Opens the part on its own; the driver's result.
  virtual int OpenOnItsOwn() = 0;
};

// Makes a driver object over the two settings files (null paths for an
// object that only lists targets).
using DriverMaker = std::function<std::unique_ptr<FlowDriver>(const char* customBomPath, const char* userSetPath)>;

struct DriverSpec {
  CadConstants constants;
  DriverMaker makeDriver;
  // Reads the job; the default is clientcfg::LoadInsertJob with the CAD's
  // two settings files. Non-zero ends the export with kJobRefused.
  std::function<int(clientcfg::CadInsertInfo&, clientcfg::InsertJobPaths&)> loadJob;
  // Runs after the downloaded model's path was stored (user-settings path,
  // the job): a driver writes further job values into the settings there.
  std::function<void(const char*, const clientcfg::CadInsertInfo&)> afterDownPath;
};

// 0 attached (the application interface is in the driver), kNotAttached not.
int AttachCadApplication(const CadConstants& cad, const std::wstring& launchTarget, const char* progId,
                         FlowDriver& driver);
// 0 listed; kNotAttached; or the listing's own result.
int ListInsertTargets(const DriverSpec& spec, const char* progId, const std::wstring& launchTarget, int* count,
                      wchar_t** table);
// -1 without a ProgID or user-settings path; kNotAttached; kNothingInserted
// when the chosen target cannot be activated; else the driver's result.
int RunInsertion(const DriverSpec& spec, const char* customBomPath, const char* progId,
                 const std::wstring& launchTarget, const char* userSetPath, wchar_t** choice);
// The whole export. No exception leaves it: a failure that escaped the
// driver's own handling ends the call with -1.
int RunDriverEntry(const DriverSpec& spec) noexcept;

}  // namespace driverflow
