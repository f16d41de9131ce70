// Child program for the platform base tests.
//   lock <name> <ready file> <stop file>  holds the named lock until the stop file appears
//   sleep <ms>                            sleeps, then exits 0
//   exit <code>                           exits with the code
//   args <out file> [args...]             writes the current folder and the arguments, one a line
//   cmdline <out file> [args...]          writes its command line (processCommandLine), UTF-8
// Any other first argument: the arguments go to $KVX_HELPER_OUT (as "args").
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/base/lock.h"
#include "platform/base/process.h"
#include "platform/base/text.h"

namespace {

int writeArgs(const char* outFile, int first, int argc, char** argv) {
  std::ofstream out(outFile, std::ios::binary);
  char cwd[PATH_MAX];
  out << (::getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
  for (int i = first; i < argc; ++i) out << argv[i] << "\n";
  return out ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string mode = argv[1];
  if (mode == "lock" && argc == 5) {
    platform::base::NamedLock lock(platform::base::utf8ToWide(argv[2]));
    {
      std::ofstream ready(std::string(argv[3]) + ".tmp");
      ready << (lock.alreadyExists() ? "exists" : "held");
    }
    std::rename((std::string(argv[3]) + ".tmp").c_str(), argv[3]);
    for (int i = 0; i < 6000 && ::access(argv[4], F_OK) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  if (mode == "sleep" && argc == 3) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
    return 0;
  }
  if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
  if (mode == "args" && argc >= 3) return writeArgs(argv[2], 3, argc, argv);
  if (mode == "cmdline" && argc >= 3) {
    std::ofstream out(argv[2], std::ios::binary);
    out << platform::base::wideToUtf8(platform::base::processCommandLine());
    return out ? 0 : 2;
  }
  if (const char* out = std::getenv("KVX_HELPER_OUT")) return writeArgs(out, 1, argc, argv);
  return 2;
}
