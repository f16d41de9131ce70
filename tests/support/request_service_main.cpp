// kvx_request_service: a catalogue server's request service on 127.0.0.1,
// over a folder (catalogue_service.h says what it answers), for the desktop
// client, the application index and the demonstration.
//   kvx_request_service --root FOLDER [--sample VIEWER] [--port N] [--port-file FILE] [--log FILE]
// --sample first writes a catalogue of four applications into the folder,
// with the program VIEWER (a host path) as the viewer package's program. It
// prints "port N" on its standard output once it listens (and writes N to the
// port file), appends every request path to the log, and stops on SIGTERM or
// SIGINT, or when its standard input ends if that is a pipe.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <string>

#include "tests/support/catalogue_service.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: kvx_request_service --root FOLDER [--sample VIEWER] [--port N] "
               "[--port-file FILE] [--log FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, sampleViewer, portFile, log;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    if (arg == "--root") root = argv[++i];
    else if (arg == "--sample") sampleViewer = argv[++i];
    else if (arg == "--port") port = std::atoi(argv[++i]);
    else if (arg == "--port-file") portFile = argv[++i];
    else if (arg == "--log") log = argv[++i];
    else return usage();
  }
  if (root.empty()) return usage();
  try {
    if (!sampleViewer.empty()) kvxtest::writeSampleCatalogue(root, sampleViewer);
    kvxtest::CatalogueService service(root);
    std::mutex logMutex;
    kvxtest::TestHttpServer server(
        [&](const std::string& path) {
          if (!log.empty()) {
            std::lock_guard<std::mutex> lock(logMutex);
            std::ofstream(log, std::ios::app) << path << "\n";
          }
          return service.handle(path);
        },
        port);
    if (!portFile.empty()) std::ofstream(portFile) << server.port() << "\n";
    std::printf("port %d\n", server.port());
    std::fflush(stdout);
    kvxtest::waitUntilStopped();
    server.stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvx_request_service: %s\n", e.what());
    return 1;
  }
  return 0;
}
