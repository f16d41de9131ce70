#include "cad/drivers/driverflow/driver_flow.h"

#include <exception>
#include <vector>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/insert_preamble.h"
#include "cad/insertui/hint_exports.h"
#include "cad/insertui/setting_exports.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"

namespace pb = platform::base;
namespace pc = platform::com;

namespace driverflow {

namespace {

constexpr int kAttachPolls = 51;
constexpr uint32_t kAttachPollMs = 1500;
// Any non-empty text selects the hint's wait mode.
constexpr const char* kWaitFlag = "wait";

using AnsiText = pb::NewText<char>;

AnsiText Ansi(const std::wstring& text) { return AnsiText(clientcfg::CStringToAnsi(text)); }

// The message hint with a failure text and code, freed at once after the
// user closed it.
void ShowAttachFailure(const CadConstants& cad, const char* code) {
  const AnsiText text = Ansi(cad.attachFailureText);
  CommonHintCreateWnd(text.get(), "", "", code, L"");
  CommonHintDeleteWnd("");
}

// The insert-target table: 260 slots; the names in it are BSTRs that the
// listing put there and that the table frees.
class TargetTable {
 public:
  TargetTable() : slots_(kTargetSlots, nullptr) {}
  ~TargetTable() {
    for (wchar_t* name : slots_) pc::freeString(name);
  }
  TargetTable(const TargetTable&) = delete;
  TargetTable& operator=(const TargetTable&) = delete;
  wchar_t** data() { return slots_.data(); }

 private:
  std::vector<wchar_t*> slots_;
};

}  // namespace

int AttachCadApplication(const CadConstants& cad, const std::wstring& launchTarget, const char* progId,
                         FlowDriver& driver) {
  pc::CLSID clsid;
  if (pc::failed(pc::clsidFromProgId(pb::gbkToWide(progId), &clsid))) {
    pb::trace(L"没有找到当前clsid");
    ShowAttachFailure(cad, cad.unregisteredCode);
    return kNotAttached;
  }

  bool attached = false;
  {
    pc::ComPtr<pc::IUnknown> running;
    if (pc::succeeded(pc::getActiveObject(clsid, running.put())) && running) attached = driver.TakeApplication(running.get());
  }
  if (!attached) {
    // Not running yet: the wait hint starts the program while the polls wait
    // for it to register. Every miss is followed by a full poll interval,
    // the last one included.
    const AnsiText text = Ansi(cad.waitHintText);
    CommonHintCreateWnd(text.get(), kWaitFlag, "", "", launchTarget);
    for (int poll = 0; poll < kAttachPolls; ++poll) {
      pc::ComPtr<pc::IUnknown> running;
      if (pc::succeeded(pc::getActiveObject(clsid, running.put())) && running) {
        attached = driver.TakeApplication(running.get());
        break;
      }
      pb::sleep(kAttachPollMs);
    }
    CommonHintDeleteWnd(kWaitFlag);
  }
  if (!attached) {
    pb::trace(L"无法获取clsid对象指针");
    ShowAttachFailure(cad, cad.notAttachedCode);
    return kNotAttached;
  }
  driver.AfterAttach();
  return 0;
}

int ListInsertTargets(const DriverSpec& spec, const char* progId, const std::wstring& launchTarget, int* count,
                      wchar_t** table) {
  std::unique_ptr<FlowDriver> driver = spec.makeDriver(nullptr, nullptr);
  if (AttachCadApplication(spec.constants, launchTarget, progId, *driver) != 0) return kNotAttached;
  return driver->CollectInsertTargets(count, table);
}

int RunInsertion(const DriverSpec& spec, const char* customBomPath, const char* progId,
                 const std::wstring& launchTarget, const char* userSetPath, wchar_t** choice) {
  if (!progId || !userSetPath) return -1;
  std::unique_ptr<FlowDriver> driver = spec.makeDriver(customBomPath, userSetPath);
  if (AttachCadApplication(spec.constants, launchTarget, progId, *driver) != 0) return kNotAttached;
  if (choice && *choice) {
    if (driver->ActivateInsertTarget(choice) != 0) return kNothingInserted;
    return driver->InsertIntoActiveAssembly();
  }
  return driver->OpenOnItsOwn();
}

namespace {

int RunEntry(const DriverSpec& spec) {
  const CadConstants& cad = spec.constants;
  clientcfg::InsertRoadProfile profile = clientcfg::InsertRoadProfileOf(cad.cadType);
  profile.customBomFile = cad.customBomFile;
  profile.userSetFile = cad.userSetFile;
  profile.jobNotLoaded = kJobRefused;

  std::unique_ptr<FlowDriver> driver;
  AnsiText progId;
  clientcfg::InsertPreambleSteps steps;
  steps.loadJob = spec.loadJob;
  steps.afterJobLoaded = [&](const clientcfg::InsertPreamble& p) {
    driver = spec.makeDriver(p.customBomPath(), p.userSetPath());
    progId = Ansi(p.job().ProgID);
    // This attach only makes sure that the program runs (and starts it).
    if (AttachCadApplication(cad, p.job().ExeIndex, progId.get(), *driver) != 0) return kNotAttached;
    driver->ReleaseApplication();
    return 0;
  };
  // A cancelled settings dialog does not stop the insertion.
  steps.firstRunDialog = [&](const clientcfg::InsertPreamble& p) {
    CommonFristSetting(p.userSetPath(), p.customBomPath(), cad.cadType, p.partName(), p.configName(),
                       p.standardCode(), p.mark());
  };
  if (spec.afterDownPath) {
    steps.afterDownPath = [&](const clientcfg::InsertPreamble& p) { spec.afterDownPath(p.userSetPath(), p.job()); };
  }
  clientcfg::InsertPreamble preamble;
  if (const int ended = preamble.Run(profile, steps); ended != 0) return ended;

  const clientcfg::CadInsertInfo& job = preamble.job();
  const char* customBomPath = preamble.customBomPath();
  const char* userSetPath = preamble.userSetPath();

  int result = kNothingInserted;
  TargetTable table;
  int count = 0;
  if (ListInsertTargets(spec, progId.get(), job.ExeIndex, &count, table.data()) == 0) {
    if (count == 0) {
      // No assembly open: the part is opened on its own without asking.
      result = RunInsertion(spec, customBomPath, progId.get(), job.ExeIndex, userSetPath, nullptr);
    } else {
      wchar_t* chosen = nullptr;
      if (CommonInsertSetting(&count, table.data(), userSetPath, customBomPath, cad.cadType, preamble.partName(),
                              preamble.configName(), preamble.standardCode(), preamble.mark(), &chosen) == 0) {
        // The settings dialog of the insert-option dialog may have changed
        // the naming mode.
        preamble.NamePart(profile);
        result = RunInsertion(spec, customBomPath, progId.get(), job.ExeIndex, userSetPath, &chosen);
      }
    }
  }
  return result;
}

}  // namespace

int RunDriverEntry(const DriverSpec& spec) noexcept {
  try {
    return RunEntry(spec);
  } catch (const std::exception& e) {
    pb::tracef("InsertPart: %s\r\n", e.what());
  } catch (...) {
    pb::trace(L"InsertPart: unexpected failure\r\n");
  }
  return -1;
}

}  // namespace driverflow
