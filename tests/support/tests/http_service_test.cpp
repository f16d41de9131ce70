// The HTTP test service as a program: it serves the files of its folder to
// another process and nothing outside that folder.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/testsupport.h"

namespace {

// Status line and body of one GET to 127.0.0.1:port.
std::pair<std::string, std::string> get(int port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // A refused connection returns an empty status and body, which then fail the comparisons below.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return {};
  }
  // The server closes after each reply, so the recv loop below reads to end of file.
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  const size_t headEnd = reply.find("\r\n\r\n");
  // Without a blank line, the whole reply counts as the status and the body is empty.
  if (headEnd == std::string::npos) return {reply, ""};
  return {reply.substr(0, reply.find("\r\n")), reply.substr(headEnd + 4)};
}

TEST(HttpService, ServesItsFolderAndNothingOutsideIt) {
  kvxtest::TempDir dir;
  std::filesystem::create_directories(dir.path() / "files" / "子目录");
  std::ofstream(dir.path() / "files" / "子目录" / "零件.zip") << "zip bytes";
  std::ofstream(dir.path() / "secret.txt") << "outside";
  const std::string log = dir.str() + "/requests.log";

  kvxtest::ChildProcess service(kvxtest::binPath("kvx_http_service"),
                                {"--root", dir.str() + "/files", "--log", log}, {.captureOutput = true});
  ASSERT_TRUE(service.started());
  // readLine waits for the "port N" line, which is printed only once the server listens, so no
  // request races its start.
  const std::string ready = service.readLine().value_or("");
  ASSERT_EQ(ready.rfind("port ", 0), 0u) << ready;
  const int port = std::stoi(ready.substr(5));

  // The first case percent-encodes UTF-8 folder and file names and adds a query the handler drops.
  // The next two reach secret.txt beside the folder, first with a literal ".." and then an encoded
  // one. "/" names the folder itself, which is not a regular file.
  struct Case {
    const char* path;
    const char* status;
    const char* body;
  } cases[] = {
      {"/%E5%AD%90%E7%9B%AE%E5%BD%95/%E9%9B%B6%E4%BB%B6.zip?x=1", "HTTP/1.1 200 Test", "zip bytes"},
      {"/missing.zip", "HTTP/1.1 404 Test", "status 404"},
      {"/../secret.txt", "HTTP/1.1 404 Test", "status 404"},
      {"/%2E%2E/secret.txt", "HTTP/1.1 404 Test", "status 404"},
      {"/", "HTTP/1.1 404 Test", "status 404"},
  };
  for (const Case& c : cases) {
    const auto [status, body] = get(port, c.path);
    EXPECT_EQ(status, c.status) << c.path;
    EXPECT_EQ(body, c.body) << c.path;
  }

  // Each log line is written and its file closed before the handler answers, so the log is
  // complete once all replies have arrived.
  service.kill();
  std::ifstream in(log);
  std::string first;
  std::getline(in, first);
  // The log keeps the path exactly as received, still encoded and with its query.
  EXPECT_EQ(first, cases[0].path);
}

}  // namespace
