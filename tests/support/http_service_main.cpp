// kvx_http_service: the tests' HTTP service as a program, serving the files of
// a folder on 127.0.0.1, for tests and demonstrations that need a server in
// another process.
//   kvx_http_service --root FOLDER [--port N] [--port-file FILE] [--log FILE]
// It prints "port N" on its standard output once it listens (and writes N to
// the port file), appends every request path to the log, and stops on SIGTERM
// or SIGINT, or when its standard input ends if that is a pipe.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "tests/support/http_server.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: kvx_http_service --root FOLDER [--port N] [--port-file FILE] [--log FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, portFile, log;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    if (arg == "--root") root = argv[++i];
    else if (arg == "--port") port = std::atoi(argv[++i]);
    else if (arg == "--port-file") portFile = argv[++i];
    else if (arg == "--log") log = argv[++i];
    else return usage();
  }
  if (root.empty()) return usage();

  const kvxtest::TestHttpServer::Handler files = kvxtest::folderHandler(root);
  std::mutex logMutex;
  kvxtest::TestHttpServer server(
      [&](const std::string& path) {
        if (!log.empty()) {
          std::lock_guard<std::mutex> lock(logMutex);
          std::ofstream(log, std::ios::app) << path << "\n";
        }
        return files(path);
      },
      port);
  if (!portFile.empty()) std::ofstream(portFile) << server.port() << "\n";
  std::printf("port %d\n", server.port());
  std::fflush(stdout);

  kvxtest::waitUntilStopped();
  server.stop();
  return 0;
}
