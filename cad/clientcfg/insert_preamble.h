// The steps every CAD-side insertion takes before it inserts anything: remove
// the plain working copies that killed operations left (working_copy.h), read
// the insert job, make sure the CAD's user settings exist, run the first-run
// settings dialog once, and store the job's download path (and the file name
// the user's naming mode gives the part) in the user settings. The drivers,
// the AutoCAD add-in and the other add-ins run the same steps in the same
// order; what differs between them is an InsertRoadProfile, and what only a
// caller can do (attaching to its CAD, showing insertui's dialog) comes in as
// InsertPreambleSteps.
//
// The user settings are changed in separate decrypt/change/encrypt passes,
// each on a working copy of its own that is deleted after it
// (working_copy.h). Results of those passes are not looked at: a settings
// file that cannot be decrypted or created is reported by the first-run
// reader's own message, the steps that would change it change nothing, and
// the insertion goes on with whatever the settings then hold.
#pragma once
#include <functional>
#include <memory>

#include "cad/clientcfg/clientcfg_export.h"
#include "cad/clientcfg/insert_job.h"
#include "cad/clientcfg/user_settings.h"

namespace clientcfg {

// What one CAD's insertion does differently in these steps. Every CAD type
// belongs to one road: the drivers (SolidWorks, Inventor, CATIA), the
// AutoCAD add-in, or the add-ins woken by a message (Pro/ENGINEER, UG NX,
// CAXA).
struct InsertRoadProfile {
  int cadType = 0;                          // CadType of every shared service
  const wchar_t* customBomFile = nullptr;   // attribute mapping in the settings folder
  const wchar_t* userSetFile = nullptr;     // user settings in the settings folder
  const char* firstRunKey = nullptr;        // key under Other/CADIsFirst
  const char* downPathElement = "DownPartPath";  // element under Other that takes the job's DownPath
  UserSetDefaults defaults = kSharedUserSetDefaults;       // texts of a new user-settings file
  FirstRunReading firstRunReading = FirstRunReading::Shared;  // the component's first-run reader
  int jobNotLoaded = 8;                     // the road's result when the job cannot be loaded
};

// The profile of a CAD type (1 to 7); any other number gives a profile with
// cadType 0 and null names.
CLIENTCFG_API InsertRoadProfile InsertRoadProfileOf(int cadType);

class InsertPreamble;

// What the caller adds to the steps. Every member may be null.
struct InsertPreambleSteps {
  // Reads the job and builds the settings paths; null: LoadInsertJob with
  // the profile's two files. A non-zero answer ends the steps with the
  // profile's jobNotLoaded.
  std::function<int(CadInsertInfo& job, InsertJobPaths& paths)> loadJob;
  // Runs once the job is loaded, before the user settings are touched; a
  // non-zero answer ends the steps with that answer.
  std::function<int(const InsertPreamble&)> afterJobLoaded;
  // Shows the first-run settings dialog; runs after the first-run key was
  // cleared, so that the dialog shows once even when it is cancelled.
  std::function<void(const InsertPreamble&)> firstRunDialog;
  // Runs after the download path and the part's file name were stored.
  std::function<void(const InsertPreamble&)> afterDownPath;
};

// One run of the steps and what they leave for the insertion: the job, the
// three settings paths and the job's four texts (narrow, ANSI code page),
// owned here until this object goes.
class CLIENTCFG_API InsertPreamble {
 public:
  InsertPreamble() = default;
  InsertPreamble(const InsertPreamble&) = delete;
  InsertPreamble& operator=(const InsertPreamble&) = delete;

  // 0 when the insertion may go on; the profile's jobNotLoaded when the job
  // could not be loaded (the loader refused it or gave no settings paths); or
  // the non-zero answer of afterJobLoaded.
  int Run(const InsertRoadProfile& profile, const InsertPreambleSteps& steps = {});

  const CadInsertInfo& job() const { return job_; }
  const char* customBomPath() const { return customBomPath_.get(); }
  const char* userSetPath() const { return userSetPath_.get(); }
  const char* jobPath() const { return jobPath_.get(); }
  const char* partName() const { return partName_.get(); }
  const char* configName() const { return configName_.get(); }
  const char* standardCode() const { return standardCode_.get(); }
  const char* mark() const { return mark_.get(); }
  // Whether this run found the first run due (and so cleared the key).
  bool firstRun() const { return firstRun_; }

  // Names the job's part in the user settings (WritePartFileName) by the
  // naming mode they now hold. Run does it; a caller whose dialog may have
  // changed the naming mode since does it again.
  void NamePart(const InsertRoadProfile& profile) const;

 private:
  CadInsertInfo job_;
  std::unique_ptr<char[]> customBomPath_, userSetPath_, jobPath_;
  std::unique_ptr<char[]> partName_, configName_, standardCode_, mark_;
  bool firstRun_ = false;
};

}  // namespace clientcfg
