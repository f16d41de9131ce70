// The host program that plays a CAD program for an add-in:
//
//   cadhost --cad <name> --addin <library> [--state <json file>] [--seed <json file>]
//           [--exit-after-ms <N>] [-- <arguments for the CAD>]
//
// It makes the GUI thread, loads the simulated CAD library cadsim_<name>
// (cad_program.h) and seeds it from --seed, loads the add-in library (a
// Windows-form or host path, LoadLibrary rules) and lets the CAD program call
// its entry points. It then runs until its main window gets WM_CLOSE or
// kHostQuitMessage, or until N real milliseconds have passed, calls the
// add-in's unload entry points and writes the simulated CAD's state to the
// --state file. The scripted user's file (KVX_SCRIPTED_USER) answers the
// add-in's dialogs as in every program.
//
// The main window carries kHostWindowProperty (the process id) so that tests
// and peers can find it; kHostWriteStateMessage sent to it writes the state
// file now and answers 1 (0 without --state or when the write failed).
// Other messages to it go to the simulated CAD program first
// (CadProgram::hostMessage), so that a test can act in the CAD as its user
// would (the simulated CAXA raises its events from WM_COPYDATA).
//
// Exit codes: 0 done; 2 bad command line; 3 the simulated CAD could not be
// loaded, made or seeded; 4 the add-in library could not be loaded; 5 the
// CAD program could not load the add-in (a missing entry point, say); 6 the
// state file could not be written at exit. Every
// failure prints one line "cadhost: ..." on standard error.
#pragma once
#include "platform/win/window.h"

namespace platform::cad {

inline constexpr const wchar_t* kHostWindowProperty = L"KvxCadHostWindow";
inline constexpr platform::win::UINT kHostWriteStateMessage = platform::win::WM_USER + 0x7A0;
inline constexpr platform::win::UINT kHostQuitMessage = platform::win::WM_USER + 0x7A1;
// WM_COPYDATA with this tag runs the command named by its bytes (UTF-8) as
// if the user picked it; the answer is 1 when the CAD program ran it, 0 when
// it has no such command.
inline constexpr uintptr_t kHostCommandTag = 0x4B565843;

enum HostExitCode {
  kHostDone = 0,
  kHostUsage = 2,
  kHostNoCad = 3,
  kHostNoAddin = 4,
  kHostAddinRefused = 5,
  kHostStateNotWritten = 6,
};

}  // namespace platform::cad
