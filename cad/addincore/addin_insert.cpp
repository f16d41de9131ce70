/*
 * Runs the insert handling that every add-in shares. A process-wide flag, held by a RunningFlag
 * for the whole call, lets only one handling run at a time. Next, the preamble loads the job and
 * the settings and may show the first-run dialog. The targets the add-in lists, capped at 260,
 * then go to the insert-option dialog. Finally, the user's choice, or null, goes to the add-in's
 * runInsertion callback. A call made from inside a dialog or the callback while the flag is held
 * returns kNothingInserted without touching any file.
 */
#include "cad/addincore/addin_insert.h"

#include <atomic>

#include "cad/clientcfg/cad_type.h"
#include "cad/insertui/setting_exports.h"
#include "platform/base/trace.h"

namespace addincore {

namespace {

// Set while a handling runs in this process; InsertHandlingRunning reads it.
std::atomic<bool> g_handlingRunning{false};

class RunningFlag {
 public:
  // exchange sets the flag and returns its old value, so only a guard that found it false becomes
  // the owner; a nested guard sees true and owns nothing.
  RunningFlag() : owner_(!g_handlingRunning.exchange(true)) {}
  ~RunningFlag() {
    // Only the owner clears the flag, so a nested guard's end does not clear it while the outer
    // handling still runs.
    if (owner_) g_handlingRunning = false;
  }
  bool owner() const { return owner_; }

 private:
  bool owner_;
};

}  // namespace

AddinProfile AddinProfileOf(int cadType) {
  // Only CAXA, Pro/ENGINEER and UG get a real profile; any other type gets a value-initialized
  // one, whose null file names stop the handling before the preamble.
  switch (cadType) {
    case clientcfg::kCadCAXA:
    case clientcfg::kCadProE:
    case clientcfg::kCadUG: return clientcfg::InsertRoadProfileOf(cadType);
    default: return {};
  }
}

bool InsertHandlingRunning() { return g_handlingRunning; }

int HandleInsertPartMessage(const AddinProfile& profile, const InsertSteps& steps) {
  RunningFlag running;
  if (!running.owner()) {
    platform::base::trace(L"InsertPartMessage: an insert handling is running; this one is not run");
    return kNothingInserted;
  }
  // This also catches the empty profile that AddinProfileOf gives for an unknown CAD type.
  if (!profile.cadType || !profile.customBomFile || !profile.userSetFile) return kNothingInserted;

  // 1. to 5. The job, the user settings, the first run and the download path.
  clientcfg::InsertPreambleSteps preambleSteps;
  preambleSteps.firstRunDialog = [&profile](const clientcfg::InsertPreamble& p) {
    CommonFristSetting(p.userSetPath(), p.customBomPath(), profile.cadType, p.partName(), p.configName(),
                       p.standardCode(), p.mark());
  };
  clientcfg::InsertPreamble preamble;
  // A non-zero preamble result, such as the profile's jobNotLoaded, becomes the handling's result
  // unchanged.
  if (const int ended = preamble.Run(profile, preambleSteps); ended != 0) return ended;
  const char* customBomPath = preamble.customBomPath();
  const char* userSetPath = preamble.userSetPath();
  const clientcfg::CadInsertInfo& job = preamble.job();

  // The context points into preamble, so it is valid only until this call returns.
  InsertContext context{customBomPath, userSetPath, &job};
  if (!steps.runInsertion) return kNothingInserted;

  // 6. The insert targets (at most 260 are offered).
  std::vector<std::wstring> targets;
  if (steps.listTargets && steps.listTargets(targets) != 0) return kNothingInserted;
  // Extra targets are dropped so that they fit the fixed table of 260 entries below.
  if (targets.size() > 260) targets.resize(260);
  if (targets.empty()) return steps.runInsertion(context, nullptr);

  // 7. Ask; the table stays ours and the choice points into it.
  std::vector<wchar_t*> table(260, nullptr);
  // The entries point into the strings in targets, so targets must not change until the dialog
  // returns; unused entries stay null.
  for (size_t i = 0; i < targets.size(); ++i) table[i] = targets[i].data();
  int count = static_cast<int>(targets.size());
  wchar_t* choice = nullptr;
  if (CommonInsertSetting(&count, table.data(), userSetPath, customBomPath, profile.cadType, preamble.partName(),
                          preamble.configName(), preamble.standardCode(), preamble.mark(), &choice) != 0)
    return kNothingInserted;
  // The settings dialog of the insert-option dialog may have changed the
  // naming mode.
  preamble.NamePart(profile);
  // A null choice opens the part on its own; otherwise the choice is copied into a std::wstring
  // for the callback.
  if (!choice) return steps.runInsertion(context, nullptr);
  std::wstring chosen(choice);
  return steps.runInsertion(context, &chosen);
}

}  // namespace addincore
