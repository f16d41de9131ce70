// Processes: start from a Windows command line, wait, kill, shell open,
// and the module paths of running processes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/base/platformbase_export.h"

namespace platform::base {

// CommandLineToArgvW quoting rules (backslashes before quotes, "" inside quotes).
PLATFORMBASE_API std::vector<std::wstring> splitCommandLine(std::wstring_view commandLine);
// The inverse: one argument quoted so that splitCommandLine reads it back.
PLATFORMBASE_API std::wstring quoteArgument(std::wstring_view argument);
// GetCommandLineW: this process's arguments as it was started (argv[0] as
// given, UTF-8 from the host), each quoted by quoteArgument, joined by blanks.
PLATFORMBASE_API std::wstring processCommandLine();

// CreateProcess: argv[0] is a Windows-form program path; "x.exe" that does not
// exist on the host is tried without ".exe". Arguments pass as host UTF-8.
// No shell is involved. A bare program name is looked up beside this program,
// then on PATH. The child inherits no descriptor that platform/base opened.
// Returns 0 on failure, else the process id.
PLATFORMBASE_API int startProcess(std::wstring_view commandLine, std::wstring_view workingFolder = {});
// WaitForSingleObject on a started process: true when it ended within the
// time limit (real ms, not scaled by the clock; 0xFFFFFFFF waits forever);
// exitCode set then (128 + signal for a process ended by a signal, so 137 after
// killProcess). A process that is not a child of this one is waited for too
// (its exit code reads 0). Waiting again on an ended child repeats its code.
PLATFORMBASE_API bool waitProcess(int pid, uint32_t timeoutMs, int* exitCode = nullptr);
PLATFORMBASE_API bool killProcess(int pid);   // TerminateProcess; reaps the child
// True when no process of that id runs: it ended (or never was). A process
// of another user, which this one may not signal, runs; an id of 0 or less
// names no process that ended.
PLATFORMBASE_API bool processEnded(int pid);

// ShellExecuteEx "open": an executable file is started with the parameters;
// another file is handed to the desktop's opener ($KVX_OPENER or xdg-open).
// Every call is recorded (in-process list, and appended as a UTF-8 line
// "file\tparameters" to $KVX_SHELL_LOG when set); with KVX_SHELL_RECORD_ONLY=1
// nothing is run. Returns the process id started (or 1 when only recorded), 0 on failure.
PLATFORMBASE_API int shellOpen(std::wstring_view file, std::wstring_view parameters = {},
              std::wstring_view folder = {});

// A program that runs inside this process. The running-object table is per
// process here, so a simulated CAD program that a driver attaches to must run
// in the driver's process: it registers the Windows path of its executable,
// and shellOpen of that path (compared without regard to case) calls `start`
// with the parameters, in place of starting a process. The call is recorded
// like any other and answers 1; KVX_SHELL_RECORD_ONLY=1 still runs nothing.
using InProcessProgram = std::function<void(std::wstring_view parameters)>;
PLATFORMBASE_API void registerInProcessProgram(std::wstring_view path, InProcessProgram start);
PLATFORMBASE_API void unregisterInProcessProgram(std::wstring_view path);
struct ShellOpenRecord { std::wstring file, parameters, folder; };
PLATFORMBASE_API std::vector<ShellOpenRecord> shellOpenRecords();
PLATFORMBASE_API void clearShellOpenRecords();

// Module (program) paths of running processes, in Windows form, from /proc.
struct RunningProcess { int pid; std::wstring path; };
PLATFORMBASE_API std::vector<RunningProcess> runningProcesses();
PLATFORMBASE_API int currentProcessId();

}  // namespace platform::base
