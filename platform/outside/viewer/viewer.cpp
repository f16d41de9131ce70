// Stand-in for the catalogue viewer. It records how it was started and ends:
// when KVX_VIEWER_RECORD names a host folder, it writes there
//   viewer-<pid>.txt    "program\t<argv[0]>", "cwd\t<folder>", then "arg\t<text>" per argument
//   viewer-<pid>_1.xml  copy of the first hand-off file
//   viewer-<pid>_2.xml  copy of the second hand-off file
// The hand-off files come as one argument "<first>###<second>" (Windows
// paths). The .txt file is written last, by rename, so a reader that sees it
// sees the copies too.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/files.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace {

void copyHandOff(const std::string& windowsPath, const std::string& target) {
  std::string bytes;
  if (!pb::readFile(pb::utf8ToWide(windowsPath), bytes)) return;
  std::ofstream(target, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = std::getenv("KVX_VIEWER_RECORD");
  if (!folder || !*folder) return 0;
  const std::string base = std::string(folder) + "/viewer-" + std::to_string(::getpid());

  std::string record = "program\t" + std::string(argv[0]) + "\n";
  char cwd[4096] = {};
  if (::getcwd(cwd, sizeof cwd)) record += "cwd\t" + std::string(cwd) + "\n";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    record += "arg\t" + arg + "\n";
    const size_t split = arg.find("###");
    if (i == 1 && split != std::string::npos) {
      copyHandOff(arg.substr(0, split), base + "_1.xml");
      copyHandOff(arg.substr(split + 3), base + "_2.xml");
    }
  }
  const std::string temp = base + ".tmp";
  std::ofstream(temp, std::ios::binary) << record;
  std::rename(temp.c_str(), (base + ".txt").c_str());
  return 0;
}
