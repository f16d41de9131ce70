// cadhost: plays a CAD program that loads an add-in (cad_host.h).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/cad/framework/cad_program.h"
#include "platform/cad/host/cad_host.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window.h"

namespace pb = platform::base;
namespace pc = platform::cad;
namespace pw = platform::win;

namespace {

// Filled in by parse(). cad and addin are required and the rest are optional; exitAfterMs stays
// unset unless the option is given.
struct Options {
  std::string cad;
  std::string addin;
  std::string stateFile;
  std::string seedFile;
  std::optional<long> exitAfterMs;
  std::vector<std::string> cadArguments;
};

// Prints the single "cadhost: ..." line that the tests look for, and returns the code so callers
// can write return fail(...).
int fail(int code, const std::string& message) {
  std::fprintf(stderr, "cadhost: %s\n", message.c_str());
  std::fflush(stderr);
  return code;
}

// Every option takes the next argument as its value. "--" ends the parsing and passes everything
// after it to the CAD unchanged. When an option is repeated, the later value overwrites the
// earlier one.
bool parse(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      options.cadArguments.assign(argv + i + 1, argv + argc);
      break;
    }
    // A lone last argument is an error: an option without its value, or anything else as
    // unexpected.
    if (i + 1 >= argc) {
      error = arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unexpected argument " + arg;
      return false;
    }
    const std::string value = argv[++i];
    if (arg == "--cad") {
      options.cad = value;
    } else if (arg == "--addin") {
      options.addin = value;
    } else if (arg == "--state") {
      options.stateFile = value;
    } else if (arg == "--seed") {
      options.seedFile = value;
    } else if (arg == "--exit-after-ms") {
      char* end = nullptr;
      // end must reach the terminator, so "300ms" and "soon" are refused, and so is a negative
      // number; "300" gives 300.
      const long ms = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || ms < 0) {
        error = "--exit-after-ms takes a number of milliseconds, not " + value;
        return false;
      }
      options.exitAfterMs = ms;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (options.cad.empty() || options.addin.empty()) {
    error = "usage: cadhost --cad <name> --addin <library> [--state <json file>] [--seed <json file>] "
            "[--exit-after-ms <N>] [-- <arguments>]";
    return false;
  }
  // A simulated CAD's name is a library name of ours, never a path.
  if (options.cad.find_first_of("/\\:.") != std::string::npos) {
    error = "--cad takes the name of a simulated CAD, not " + options.cad;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!parse(argc, argv, options, error)) return fail(pc::kHostUsage, error);
  // Without a display, Qt is switched to its offscreen platform so the host can run headless. A
  // value that is already set is kept.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // The main thread is the GUI thread of this process, as a CAD program's
  // user-interface thread is.
  pw::ensureGuiThread();

  const std::wstring cadLibrary = pc::cadLibraryName(pb::utf8ToWide(options.cad));
  void* cad = pb::loadLibrary(cadLibrary);
  if (!cad)
    return fail(pc::kHostNoCad, "cannot load the simulated CAD \"" + options.cad + "\": " + pb::lastLibraryError());
  // The factory is looked up by its C name in the CAD library.
  auto create = reinterpret_cast<pc::CreateCadProgramFunction>(pb::getProcAddress(cad, pc::kCreateCadProgramSymbol));
  if (!create)
    return fail(pc::kHostNoCad, "the simulated CAD \"" + options.cad + "\" has no " + pc::kCreateCadProgramSymbol);

  // The window procedure captures quit and program by reference and can run before program is
  // made, so every handler checks program first.
  bool quit = false;
  std::unique_ptr<pc::CadProgram> program;
  // Answers false without a program or without --state, so the write-state message then answers 0.
  auto writeState = [&]() -> bool {
    return program && !options.stateFile.empty() && program->simulation().writeState(options.stateFile);
  };
  pw::OwnedWindow mainWindow([&](pw::HWND window, pw::UINT message, pw::WPARAM wParam, pw::LPARAM lParam) {
    switch (message) {
      // Closing does not destroy the window; it only ends the loop below, so unloading the add-in
      // and writing the state still happen.
      case pw::WM_CLOSE:
      case pc::kHostQuitMessage:
        quit = true;
        return pw::LRESULT{0};
      case pc::kHostWriteStateMessage:
        return pw::LRESULT{writeState() ? 1 : 0};
      case pw::WM_COPYDATA: {
        const auto* data = reinterpret_cast<const pw::COPYDATASTRUCT*>(lParam);
        if (!program || !data) return pw::LRESULT{0};
        // Any other tag is passed to the CAD program unchanged, with 0 when the program declines
        // it.
        if (data->dwData != pc::kHostCommandTag) {
          // Other tags belong to the CAD program (a request to raise an event, say).
          pw::LRESULT answer = 0;
          return program->hostMessage(message, wParam, lParam, &answer) ? answer : pw::LRESULT{0};
        }
        // The bytes are taken with their given length and no terminator; null data gives an empty
        // name.
        const std::string name =
            data->lpData ? std::string(static_cast<const char*>(data->lpData), data->cbData) : std::string();
        std::string answer;
        const bool ran = program->runCommand(name, answer);
        // Every command's answer, refused or not, goes to standard error as a "cadhost: command"
        // line.
        std::fprintf(stderr, "cadhost: command %s: %s\n", name.c_str(), answer.c_str());
        std::fflush(stderr);
        return pw::LRESULT{ran ? 1 : 0};
      }
      default:
        // The program sees every other message first; only messages it declines reach the default
        // procedure.
        if (pw::LRESULT answer = 0; program && program->hostMessage(message, wParam, lParam, &answer)) return answer;
        return pw::defaultWindowProc(window, message, wParam, lParam);
    }
  });
  // The process id marks the window, so tests can match it to the child they started.
  pw::setProperty(mainWindow.get(), pc::kHostWindowProperty, ::getpid());

  pc::CadHostContext context;
  context.mainWindow = mainWindow.get();
  context.arguments = options.cadArguments;
  // The window is made before the program, so the context can hand it over as the main frame.
  program.reset(create(&context));
  if (!program) return fail(pc::kHostNoCad, "the simulated CAD \"" + options.cad + "\" could not start");
  if (!options.seedFile.empty() && !program->simulation().seedFromFile(options.seedFile, &error))
    return fail(pc::kHostNoCad, "cannot seed the simulated CAD: " + error);

  const std::wstring addinPath = pb::utf8ToWide(options.addin);
  void* addin = pb::loadLibrary(addinPath);
  if (!addin) {
    // The state is still written, so a test can read what the CAD logged. Its result is ignored
    // because the load failure already decides the exit code.
    writeState();
    return fail(pc::kHostNoAddin, "cannot load the add-in \"" + options.addin + "\": " + pb::lastLibraryError());
  }
  if (!program->loadAddin(addin, addinPath, error)) {
    writeState();
    return fail(pc::kHostAddinRefused, "the add-in \"" + options.addin + "\" was not loaded: " + error);
  }

  // The exit time is measured from after the add-in has loaded. It is checked between event pumps
  // of up to 10 ms, so the host can end slightly after it.
  const auto start = std::chrono::steady_clock::now();
  while (!quit) {
    pw::pumpEvents(10);
    if (options.exitAfterMs &&
        std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(*options.exitAfterMs))
      break;
  }

  // Reached both on quit and at the exit time. This is the only call of unloadAddin, made after a
  // successful loadAddin as CadProgram requires.
  program->unloadAddin();
  // Messages the add-in posted on its way out still run.
  pw::pumpEvents(0);
  // Without --state nothing is written and the exit code stays 0.
  if (!options.stateFile.empty() && !writeState())
    return fail(pc::kHostStateNotWritten, "cannot write the state to " + options.stateFile);
  // The window goes first, so its procedure, which uses program, cannot run once the program is
  // deleted.
  mainWindow.reset();
  program.reset();
  // Neither library is freed: objects of the add-in may still refer to the CAD's.
  return pc::kHostDone;
}
