#include "cad/addincore/addin_insert.h"

#include <atomic>
#include <memory>

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_folders.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/naming_form.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/insertui/setting_exports.h"
#include "platform/base/files.h"
#include "platform/base/trace.h"

namespace addincore {

namespace {

std::atomic<bool> g_handlingRunning{false};

class RunningFlag {
 public:
  RunningFlag() : owner_(!g_handlingRunning.exchange(true)) {}
  ~RunningFlag() {
    if (owner_) g_handlingRunning = false;
  }
  bool owner() const { return owner_; }

 private:
  bool owner_;
};

// A new[] ANSI text released with delete[].
struct AnsiText {
  explicit AnsiText(const std::wstring& text) : p(clientcfg::CStringToAnsi(text)) {}
  ~AnsiText() { delete[] p; }
  AnsiText(const AnsiText&) = delete;
  AnsiText& operator=(const AnsiText&) = delete;
  char* p;
};

}  // namespace

AddinProfile AddinProfileOf(int cadType) {
  AddinProfile p;
  switch (cadType) {
    case clientcfg::kCadCAXA:
    case clientcfg::kCadProE:
    case clientcfg::kCadUG: break;
    default: return p;
  }
  const auto files = clientcfg::CadSettingsFileNames(cadType);
  p.cadType = cadType;
  p.customBomFile = files.customBomFile;
  p.userSetFile = files.userSetFile;
  p.firstRunKey = clientcfg::CadTypeName(cadType).firstRunKey;
  p.downPathElement = "DownPartPath";
  p.defaults = cadType == clientcfg::kCadCAXA ? clientcfg::kCaxaUserSetDefaults : clientcfg::kAddInUserSetDefaults;
  // Pro/ENGINEER and UG NX tell the sender that the job could not be loaded.
  if (cadType != clientcfg::kCadCAXA) p.jobNotLoaded = kJobNotLoaded;
  return p;
}

bool InsertHandlingRunning() { return g_handlingRunning; }

int HandleInsertPartMessage(const AddinProfile& profile, const InsertSteps& steps) {
  RunningFlag running;
  if (!running.owner()) {
    platform::base::trace(L"InsertPartMessage: an insert handling is running; this one is not run");
    return kNothingInserted;
  }
  if (!profile.cadType || !profile.customBomFile || !profile.userSetFile) return kNothingInserted;

  // 1. The job and the three paths.
  clientcfg::CadInsertInfo job;
  clientcfg::InsertJobPaths paths;
  if (clientcfg::LoadInsertJob(job, profile.customBomFile, profile.userSetFile, paths) != 0) return profile.jobNotLoaded;
  std::unique_ptr<char[]> customBomPath(paths.customBomPath), userSetPath(paths.userSetPath), jobPath(paths.jobPath);

  // 2. The job's texts for the dialogs.
  AnsiText partName(job.PartName), configName(job.ConfigName), standardCode(job.StandardCode), mark(job.Mark);

  std::wstring userSetFile;
  clientcfg::GetCadClientCfgDir(userSetFile);
  userSetFile += L"\\";
  userSetFile += profile.userSetFile;

  // 3. The user settings exist afterwards; bFirst says whether this is the
  // first run. A file whose first-run key cannot be read counts as no first
  // run: the reader has told the user that the file is damaged.
  bool bFirst = false;
  if (platform::base::fileExists(userSetFile)) {
    clientcfg::WorkingCopy copy(userSetFile);
    if (!copy.ansiPath() || copy.Decrypt() != 0) {
      // Let the reader report the unreadable file as it does, then stop.
      if (copy.ansiPath()) clientcfg::ReadFirstRunFlag(profile.cadType, copy.ansiPath(), &bFirst);
      return kNothingInserted;
    }
    clientcfg::ReadFirstRunFlag(profile.cadType, copy.ansiPath(), &bFirst);
  } else {
    const int cadType = profile.cadType;
    const auto defaults = profile.defaults;
    if (!clientcfg::CreateEncryptedFile(userSetFile, [&](const char* plain) {
          return clientcfg::WriteDefaultUserSet(plain, cadType, defaults);
        }))
      return kNothingInserted;
    bFirst = true;
  }

  // 4. First run: the flag is cleared before the dialog, so that the dialog
  // shows once even when it is closed without OK.
  if (bFirst) {
    const char* key = profile.firstRunKey;
    clientcfg::ChangeEncryptedFile(userSetFile,
                                   [&](const char* plain) { return clientcfg::ClearFirstRunFlag(plain, key); });
    CommonFristSetting(userSetPath.get(), customBomPath.get(), profile.cadType, partName.p, configName.p,
                       standardCode.p, mark.p);
  }

  // 5. The job's download path into the user settings.
  {
    AnsiText downPath(job.DownPath);
    const char* element = profile.downPathElement ? profile.downPathElement : "DownPartPath";
    clientcfg::ChangeEncryptedFile(userSetFile, [&](const char* plain) {
      return clientcfg::WriteDownPartPath(plain, element, downPath.p);
    });
    // The user's naming mode names this part, never the one last confirmed.
    const int cadType = profile.cadType;
    clientcfg::ChangeEncryptedFile(userSetFile, [&](const char* plain) {
      return clientcfg::WritePartFileName(plain, cadType, clientcfg::PartFieldsOf(job));
    });
  }

  InsertContext context{customBomPath.get(), userSetPath.get(), &job};
  if (!steps.runInsertion) return kNothingInserted;

  // 6. The insert targets (at most 260 are offered).
  std::vector<std::wstring> targets;
  if (steps.listTargets && steps.listTargets(targets) != 0) return kNothingInserted;
  if (targets.size() > 260) targets.resize(260);
  if (targets.empty()) return steps.runInsertion(context, nullptr);

  // 7. Ask; the table stays ours and the choice points into it.
  std::vector<wchar_t*> table(260, nullptr);
  for (size_t i = 0; i < targets.size(); ++i) table[i] = targets[i].data();
  int count = static_cast<int>(targets.size());
  wchar_t* choice = nullptr;
  if (CommonInsertSetting(&count, table.data(), userSetPath.get(), customBomPath.get(), profile.cadType,
                          partName.p, configName.p, standardCode.p, mark.p, &choice) != 0)
    return kNothingInserted;
  if (!choice) return steps.runInsertion(context, nullptr);
  std::wstring chosen(choice);
  return steps.runInsertion(context, &chosen);
}

}  // namespace addincore
