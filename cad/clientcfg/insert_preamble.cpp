#include "cad/clientcfg/insert_preamble.h"

#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/working_copy.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace clientcfg {

InsertRoadProfile InsertRoadProfileOf(int cadType) {
  InsertRoadProfile p;
  switch (cadType) {
    // The drivers: the shared defaults and first-run reader.
    case kCadSolidWorks:
    case kCadInventor:
    case kCadCATIA: break;
    // The add-ins: their own defaults and first-run reader. CAXA's new file
    // has no separator in the naming modes, and its sender learns only that
    // nothing was inserted when the job cannot be loaded.
    case kCadUG:
    case kCadAutoCAD:
    case kCadProE:
      p.defaults = kAddInUserSetDefaults;
      p.firstRunReading = FirstRunReading::AddIn;
      break;
    case kCadCAXA:
      p.defaults = kCaxaUserSetDefaults;
      p.firstRunReading = FirstRunReading::AddIn;
      p.jobNotLoaded = -2;
      break;
    default: return p;
  }
  const CadSettingsFiles files = CadSettingsFileNames(cadType);
  p.cadType = cadType;
  p.customBomFile = files.customBomFile;
  p.userSetFile = files.userSetFile;
  p.firstRunKey = CadTypeName(cadType).firstRunKey;
  return p;
}

int InsertPreamble::Run(const InsertRoadProfile& profile, const InsertPreambleSteps& steps) {
  // 0. Plain copies that a killed load or edit left behind go first, on
  // every road, whichever file they were copies of.
  RemoveLeftWorkingCopies();

  // 1. The job and the three paths.
  InsertJobPaths paths;
  const int loaded = steps.loadJob ? steps.loadJob(job_, paths)
                                   : LoadInsertJob(job_, profile.customBomFile, profile.userSetFile, paths);
  customBomPath_.reset(paths.customBomPath);
  userSetPath_.reset(paths.userSetPath);
  jobPath_.reset(paths.jobPath);
  if (loaded != 0 || !userSetPath_) return profile.jobNotLoaded;

  // 2. The job's texts for the dialogs.
  partName_.reset(CStringToAnsi(job_.PartName));
  configName_.reset(CStringToAnsi(job_.ConfigName));
  standardCode_.reset(CStringToAnsi(job_.StandardCode));
  mark_.reset(CStringToAnsi(job_.Mark));

  if (steps.afterJobLoaded) {
    if (const int answer = steps.afterJobLoaded(*this); answer != 0) return answer;
  }

  // 3. The user settings exist afterwards. A new file always holds "Yes"
  // under its first-run key; an existing one is asked. A file whose key
  // cannot be read (also one that cannot be decrypted: the reader then finds
  // no copy and shows its message) counts as no first run.
  const std::wstring userSet = pb::gbkToWide(userSetPath_.get());
  const int cadType = profile.cadType;
  firstRun_ = false;
  if (!pb::fileExists(userSet)) {
    const UserSetDefaults defaults = profile.defaults;
    CreateEncryptedFile(userSet, [&](const char* plain) { return WriteDefaultUserSet(plain, cadType, defaults); });
    firstRun_ = true;
  } else {
    const FirstRunReading reading = profile.firstRunReading;
    ReadEncryptedFile(userSet, [&](const char* plain) {
      return ReadFirstRunFlag(plain, cadType, firstRun_, reading);
    });
  }

  // 4. First run: the key is cleared before the dialog, so that the dialog
  // shows once even when it is closed without OK. Its outcome does not stop
  // the insertion.
  if (firstRun_) {
    const char* key = profile.firstRunKey ? profile.firstRunKey : CadTypeName(cadType).firstRunKey;
    ChangeEncryptedFile(userSet, [&](const char* plain) { return ClearFirstRunFlag(plain, key); });
    if (steps.firstRunDialog) steps.firstRunDialog(*this);
  }

  // 5. The job's download path, and the name the user's naming mode gives
  // this part (never the one last confirmed in the settings dialog), in one
  // pass over the settings; each is kept when the other cannot be written.
  {
    const std::unique_ptr<char[]> downPath(CStringToAnsi(job_.DownPath));
    ChangeEncryptedFile(userSet, [&](const char* plain) {
      const bool pathWritten = WriteDownPartPath(plain, profile.downPathElement, downPath.get());
      const bool nameWritten = WritePartFileName(plain, profile.cadType, job_);
      return pathWritten || nameWritten;
    });
  }
  if (steps.afterDownPath) steps.afterDownPath(*this);
  return 0;
}

void InsertPreamble::NamePart(const InsertRoadProfile& profile) const {
  if (!userSetPath_) return;
  ChangeEncryptedFile(pb::gbkToWide(userSetPath_.get()), [&](const char* plain) {
    return WritePartFileName(plain, profile.cadType, job_);
  });
}

}  // namespace clientcfg
