// What a simulated CAD library offers the host program (platform/cad/host),
// which plays that CAD program for an add-in.
//
// The simulated CAD "<name>" is the shared library cadsim_<name>
// (libcadsim_<name>.so in build/bin, CMake target cadsim_<name>). It exports
//
//   extern "C" CADSIM_PROGRAM_API platform::cad::CadProgram*
//   kvxCreateCadProgram(const platform::cad::CadHostContext* host);
//
// The host calls it once on its GUI thread, seeds the simulation, then hands
// over the add-in library with loadAddin, runs until it is told to quit,
// calls unloadAddin, writes simulation().state() and deletes the program
// (before the CAD library would go; the host never unloads it).
//
// Add-ins reach the simulated CAD's own API by linking its library, as a real
// add-in links its CAD program's SDK.
#pragma once
#include <string>
#include <vector>

#include "platform/base/kvx_export.h"
#include "platform/cad/framework/simulation.h"
#include "platform/win/window.h"

#define CADSIM_PROGRAM_API KVX_EXPORT

namespace platform::cad {

// What the host tells the CAD program when it makes it.
struct CadHostContext {
  // The host's main window: the CAD program's main frame.
  platform::win::HWND mainWindow = nullptr;
  // Arguments after "--" on the host's command line, for the CAD's own use.
  std::vector<std::string> arguments;
};

class CadProgram {
 public:
  virtual ~CadProgram() = default;
  // The simulation whose state the host writes and seeds.
  virtual Simulation& simulation() = 0;
  // Loads the add-in as the CAD program would: looks up its entry points in
  // `library` (platform::base::getProcAddress) and calls them. False with a
  // message for the user in `error` (a missing entry point, an entry point
  // that refused to load); the host then ends with a non-zero code.
  virtual bool loadAddin(void* library, const std::wstring& addinPath, std::string& error) = 0;
  // Calls the add-in's unload entry point(s) before the host ends. Called
  // only after loadAddin succeeded.
  virtual void unloadAddin() = 0;
  // A message to the host's main window that the host itself does not
  // handle (WM_COPYDATA from a test or peer, say): true with the answer in
  // *result when the CAD program handled it.
  virtual bool hostMessage(platform::win::UINT /*message*/, platform::win::WPARAM /*wParam*/,
                           platform::win::LPARAM /*lParam*/, platform::win::LRESULT* /*result*/) {
    return false;
  }

  // A command that the user picks in the CAD program (a menu item or a
  // toolbar button), named as the CAD names it; the host passes on the names
  // it gets (kHostCommandTag). False, with the reason in `answer`, when the
  // program has no such command; otherwise `answer` says how it ended.
  virtual bool runCommand(const std::string& name, std::string& answer) {
    (void)name;
    answer = "this CAD program takes no commands";
    return false;
  }
};

using CreateCadProgramFunction = CadProgram* (*)(const CadHostContext* host);
inline constexpr const char* kCreateCadProgramSymbol = "kvxCreateCadProgram";

// The library name of a simulated CAD: "cadsim_<name>".
inline std::wstring cadLibraryName(const std::wstring& cadName) { return L"cadsim_" + cadName; }

}  // namespace platform::cad
