/*
 * Tests the process helpers that carry Windows-style command lines over to host processes:
 * splitting by Windows quoting rules, quoting arguments so a child gets them back intact, starting
 * in a working folder, exit codes, timed waits and kills, shellOpen with its record-only mode, the
 * opener for other files and in-process programs, and the list of running processes. Each child is
 * the platformbase_testhelper binary beside the test, given a mode word and usually an output
 * file. The test reads that file afterwards to see what the child received.
 */
#include "platform/base/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "tests/support/testsupport.h"

namespace pb = platform::base;
namespace fs = std::filesystem;

namespace {

fs::path binDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }
// The helper in Windows form, with ".exe" as a Windows caller names it.
std::wstring helper() { return pb::fromHostPath((binDir() / "platformbase_testhelper").string()) + L".exe"; }

// Reads a file the helper wrote, one entry per line. Binary mode avoids newline translation, and
// getline drops each '\n'.
std::vector<std::string> lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(Process, SplitCommandLineWithWindowsRules) {
  struct Case {
    const wchar_t* commandLine;
    std::vector<std::wstring> args;
  };
  const std::vector<Case> cases = {
      {L"prog a b", {L"prog", L"a", L"b"}},
      {L"  \"C:\\Program Files\\x.exe\"  -Kvx_AutoCAD ", {L"C:\\Program Files\\x.exe", L"-Kvx_AutoCAD"}},
      {L"C:\\dir\\p.exe \"a b\"\tc", {L"C:\\dir\\p.exe", L"a b", L"c"}},
      {L"p a\\\\b", {L"p", L"a\\\\b"}},                // backslashes alone are literal
      {L"p a\\\"b", {L"p", L"a\"b"}},                  // \" is a quote
      {L"p a\\\\\"b c\"", {L"p", L"a\\b c"}},          // \\" is a backslash, then quoting
      {L"p \"c:\\dir\\\\\"", {L"p", L"c:\\dir\\"}},    // a folder ending in a backslash
      {L"p \"a\"\"b c", {L"p", L"a\"b", L"c"}},        // "" inside quotes: a quote, and quoting ends
      {L"p \"a\"\"b\" c", {L"p", L"a\"b c"}},           // ... so the next quote opens again
      {L"p \"\" x", {L"p", L"", L"x"}},                // an empty argument
      {L"p \"unterminated arg", {L"p", L"unterminated arg"}},
      {L"\"C:\\a\\\"b", {L"C:\\a\\", L"b"}},           // no escapes in the program name
      {L"p \"C:\\x.xml###C:\\y.xml\"", {L"p", L"C:\\x.xml###C:\\y.xml"}},
      {L"", {}},
      {L"   ", {}},
  };
  // Whole vectors are compared, so a stray empty argument fails a case; an empty or blank line
  // gives no arguments at all.
  for (const auto& c : cases) EXPECT_EQ(pb::splitCommandLine(c.commandLine), c.args) << pb::wideToUtf8(c.commandLine);
}

TEST(Process, CommandLineOfThisProcessSplitsBackIntoItsArguments) {
  kvxtest::TempDir dir;
  const std::string out = dir.str() + "/cmdline.txt";
  const std::vector<std::wstring> args = {L"plain", L"two words", L"a\"b", L"C:\\dir\\", L"", L"tail\\\\", L"方式1",
                                          L"-Kvx_AutoCAD"};
  // Round trip: quoteArgument quotes every argument, the helper writes the command line it
  // received, and splitting that line must give the same arguments back.
  std::wstring commandLine = pb::quoteArgument(helper()) + L" cmdline " + pb::quoteArgument(pb::utf8ToWide(out));
  for (const auto& arg : args) commandLine += L" " + pb::quoteArgument(arg);
  const int pid = pb::startProcess(commandLine);
  ASSERT_GT(pid, 0);
  int code = -1;
  ASSERT_TRUE(pb::waitProcess(pid, 20000, &code));
  ASSERT_EQ(code, 0);
  std::ifstream in(out, std::ios::binary);
  const std::wstring seen = pb::utf8ToWide(std::string(std::istreambuf_iterator<char>(in), {}));
  auto split = pb::splitCommandLine(seen);
  // The three extra entries are the program, the mode word "cmdline" and the output path.
  ASSERT_EQ(split.size(), args.size() + 3) << pb::wideToUtf8(seen);
  EXPECT_EQ(pb::fileNameOf(split[0]), L"platformbase_testhelper") << "the program as it was started";
  EXPECT_EQ(std::vector<std::wstring>(split.begin() + 3, split.end()), args);
  // " plain " with a space on each side can only appear if quoteArgument left that word unquoted.
  EXPECT_NE(seen.find(L" plain "), std::wstring::npos) << "plain arguments stay unquoted";
}

TEST(Process, StartedProgramGetsItsArgumentsAndFolder) {
  kvxtest::TempDir dir;
  std::string out = dir.str() + "/args.txt";
  std::wstring commandLine = L"\"" + helper() + L"\" args " + pb::utf8ToWide(out) +
                             L" \"two words\" a\\\"b \"C:\\dir\\\\\" 方式1 $(rm -rf x) ;|";
  // The second argument is the child's working folder in Windows form. The helper's first output
  // line is that folder, expected to be dir.
  int pid = pb::startProcess(commandLine, pb::fromHostPath(dir.str()));
  ASSERT_GT(pid, 0);
  int code = -1;
  ASSERT_TRUE(pb::waitProcess(pid, 20000, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(lines(out), (std::vector<std::string>{dir.str(), "two words", "a\"b", "C:\\dir\\", "方式1", "$(rm",
                                                  "-rf", "x)", ";|"}));
  // A second wait still reports the ended process.
  code = -1;
  // Waiting with a zero timeout on an ended process still succeeds and gives the same exit code.
  EXPECT_TRUE(pb::waitProcess(pid, 0, &code));
  EXPECT_EQ(code, 0);
}

TEST(Process, ExitCodeAndMissingProgram) {
  int pid = pb::startProcess(L"\"" + helper() + L"\" exit 3");
  ASSERT_GT(pid, 0);
  int code = -1;
  ASSERT_TRUE(pb::waitProcess(pid, 0xFFFFFFFFu, &code));
  EXPECT_EQ(code, 3);
  // startProcess reports failure with pid 0: a missing program, an empty line, or a working folder
  // that does not exist.
  EXPECT_EQ(pb::startProcess(L"C:\\no\\such\\program.exe"), 0);
  EXPECT_EQ(pb::startProcess(L""), 0);
  EXPECT_EQ(pb::startProcess(L"\"" + helper() + L"\" exit 0", L"C:\\no\\such\\folder"), 0);
}

TEST(Process, KilledAtItsTimeLimit) {
  int pid = pb::startProcess(L"\"" + helper() + L"\" sleep 30000");
  ASSERT_GT(pid, 0);
  auto start = std::chrono::steady_clock::now();
  // The timed-out wait only returns false and leaves the child running, so the kill below
  // succeeds. The 190 ms and 5000 ms bounds leave room for scheduling.
  EXPECT_FALSE(pb::waitProcess(pid, 200));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(190));
  EXPECT_LT(waited, std::chrono::milliseconds(5000));
  EXPECT_TRUE(pb::killProcess(pid));
  int code = 0;
  EXPECT_TRUE(pb::waitProcess(pid, 0, &code));
  EXPECT_NE(code, 0);
  // Once the process has been waited for, a second kill finds nothing and returns false.
  EXPECT_FALSE(pb::killProcess(pid));  // already ended
}

TEST(Process, ShellOpenRecordsAndStarts) {
  kvxtest::TempDir dir;
  std::string log = dir.str() + "/shell.log";
  kvxtest::ScopedEnv logEnv("KVX_SHELL_LOG", log);
  // The records persist across calls, so they are cleared first to make the counts below start
  // from zero.
  pb::clearShellOpenRecords();
  {
    kvxtest::ScopedEnv only("KVX_SHELL_RECORD_ONLY", "1");
    // With KVX_SHELL_RECORD_ONLY set, shellOpen records and logs the call, starts nothing, and
    // returns 1; the log line is the file, a tab, then the parameters.
    EXPECT_EQ(pb::shellOpen(L"C:\\viewer\\view.exe", L"\"a###b\"", L"C:\\viewer"), 1);
  }
  auto records = pb::shellOpenRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].file, L"C:\\viewer\\view.exe");
  EXPECT_EQ(records[0].parameters, L"\"a###b\"");
  EXPECT_EQ(records[0].folder, L"C:\\viewer");
  EXPECT_EQ(lines(log), (std::vector<std::string>{"C:\\viewer\\view.exe\t\"a###b\""}));

  // An executable is started with the parameters.
  std::string out = dir.str() + "/exe.txt";
  int pid = pb::shellOpen(helper(), L"args " + pb::utf8ToWide(out) + L" \"x y\"");
  // A real start returns the child's pid, so a value above 1 tells it apart from the record-only
  // return of 1.
  ASSERT_GT(pid, 1);
  ASSERT_TRUE(pb::waitProcess(pid, 20000));
  EXPECT_EQ(lines(out).at(1), "x y");

  // Another file goes to the opener, as one host path argument.
  std::string opened = dir.str() + "/opened.txt";
  std::ofstream(dir.path() / "报告 1.txt") << "doc";
  // A file that is not a program goes to the program named by KVX_OPENER, which receives the host
  // path as a single argument even with a space and non-ASCII characters in it. The helper acting
  // as opener writes to KVX_HELPER_OUT.
  kvxtest::ScopedEnv opener("KVX_OPENER", (binDir() / "platformbase_testhelper").string());
  kvxtest::ScopedEnv helperOut("KVX_HELPER_OUT", opened);
  pid = pb::shellOpen(pb::fromHostPath(dir.str() + "/报告 1.txt"));
  ASSERT_GT(pid, 1);
  ASSERT_TRUE(pb::waitProcess(pid, 20000));
  EXPECT_EQ(lines(opened).at(1), dir.str() + "/报告 1.txt");
  // The record-only call and both real starts are all recorded, which gives three.
  EXPECT_EQ(pb::shellOpenRecords().size(), 3u);
  // A file that does not exist is not opened and gives 0.
  EXPECT_EQ(pb::shellOpen(L"C:\\no\\such\\file.txt"), 0);
  pb::clearShellOpenRecords();
  EXPECT_TRUE(pb::shellOpenRecords().empty());
}

TEST(Process, InProcessProgramStartsInsteadOfAProcess) {
  pb::clearShellOpenRecords();
  std::vector<std::wstring> starts;
  pb::registerInProcessProgram(L"C:\\CAD\\bin\\cad.exe", [&](std::wstring_view p) { starts.emplace_back(p); });
  // Matched without regard to case, recorded, and never started as a process
  // (the file does not exist on the host).
  EXPECT_EQ(pb::shellOpen(L"c:\\cad\\BIN\\CAD.EXE", L"-batch"), 1);
  EXPECT_EQ(starts, (std::vector<std::wstring>{L"-batch"}));
  {
    kvxtest::ScopedEnv only("KVX_SHELL_RECORD_ONLY", "1");
    EXPECT_EQ(pb::shellOpen(L"C:\\CAD\\bin\\cad.exe"), 1);
    // In record-only mode the call is recorded, but even a registered program's callback is not
    // run.
    EXPECT_EQ(starts.size(), 1u);
  }
  EXPECT_EQ(pb::shellOpenRecords().size(), 2u);
  pb::unregisterInProcessProgram(L"C:\\CAD\\BIN\\cad.exe");
  // After unregistering, matched here without regard to case, the path falls back to a normal
  // open, which fails with 0 because no such file exists on the host.
  EXPECT_EQ(pb::shellOpen(L"C:\\CAD\\bin\\cad.exe"), 0);
  EXPECT_EQ(starts.size(), 1u);
  pb::clearShellOpenRecords();
}

TEST(Process, RunningProcessesIncludeThisOne) {
  auto running = pb::runningProcesses();
  auto self = std::find_if(running.begin(), running.end(),
                           [](const pb::RunningProcess& p) { return p.pid == pb::currentProcessId(); });
  ASSERT_NE(self, running.end());
  // This process is listed with its executable path in Windows form.
  EXPECT_EQ(self->path, pb::fromHostPath(fs::read_symlink("/proc/self/exe").string()));
}

}  // namespace
