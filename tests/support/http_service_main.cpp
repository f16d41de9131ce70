// kvx_http_service: the tests' HTTP service as a program, serving the files of
// a folder on 127.0.0.1, for tests and demonstrations that need a server in
// another process.
//   kvx_http_service --root FOLDER [--port N] [--port-file FILE] [--log FILE]
// It prints "port N" on its standard output once it listens (and writes N to
// the port file), appends every request path to the log, and stops on SIGTERM
// or SIGINT, or when its standard input ends if that is a pipe.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/http_server.h"

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int) { g_stop = true; }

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

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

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

  struct stat in {};
  const bool stdinIsPipe = ::fstat(0, &in) == 0 && S_ISFIFO(in.st_mode);
  while (!g_stop) {
    pollfd p{0, POLLIN, 0};
    if (stdinIsPipe && ::poll(&p, 1, 100) > 0) {
      char buffer[256];
      if (::read(0, buffer, sizeof buffer) <= 0) break;
    } else if (!stdinIsPipe) {
      ::usleep(100 * 1000);
    }
  }
  server.stop();
  return 0;
}
