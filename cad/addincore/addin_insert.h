// The insert handling that the CAXA, Pro/ENGINEER and UG NX add-ins run when
// their hidden window receives InsertPartMessage: the steps every insertion
// takes first (clientcfg/insert_preamble.h: read the insert job, make sure
// the CAD's user settings exist, run the first-run settings dialog once,
// store the job's download path), then offer the insert targets and hand the
// user's choice to the add-in's own insertion. The steps are the same for
// every add-in; what differs is an AddinProfile and the add-in's callbacks.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "cad/clientcfg/insert_job.h"
#include "cad/clientcfg/insert_preamble.h"
#include "platform/base/kvx_export.h"

#define ADDINCORE_API KVX_EXPORT

namespace addincore {

// The result of a handling that inserted nothing.
inline constexpr int kNothingInserted = -2;
inline constexpr int kJobNotLoaded = 8;

// What one add-in's handling is made of.
using AddinProfile = clientcfg::InsertRoadProfile;

// The profile of the add-in of a CAD type: CAXA (5), Pro/ENGINEER (2) or UG
// NX (4). Any other type gives a profile with cadType 0 and null names.
ADDINCORE_API AddinProfile AddinProfileOf(int cadType);

// The paths and texts a handling hands to the add-in's steps (ANSI).
struct InsertContext {
  const char* customBomPath = nullptr;  // encrypted attribute mapping
  const char* userSetPath = nullptr;    // encrypted user settings
  const clientcfg::CadInsertInfo* job = nullptr;
};

struct InsertSteps {
  // Fills the insert targets; a non-zero answer ends the handling with
  // kNothingInserted. Null: no targets.
  std::function<int(std::vector<std::wstring>& targets)> listTargets;
  // Runs the insertion. choice is null when the part is opened on its own,
  // else the chosen target's name. Its answer is the handling's result.
  std::function<int(const InsertContext& context, const std::wstring* choice)> runInsertion;
};

// The whole handling; the insertion's result, the profile's jobNotLoaded
// when the job cannot be loaded, or kNothingInserted when nothing was
// inserted (cancel, no choice, or a handling already running: a second
// InsertPartMessage that arrives while the first one waits in one of its
// modal dialogs is not run nested on the same files). A settings file that
// cannot be decrypted does not stop the handling: the first-run reader
// reports it, and the insertion goes on with what the settings then hold.
// With no targets the part is opened on its own without asking; otherwise
// the insert-option dialog asks.
ADDINCORE_API int HandleInsertPartMessage(const AddinProfile& profile, const InsertSteps& steps);

// True while a handling runs in this process.
ADDINCORE_API bool InsertHandlingRunning();

}  // namespace addincore
