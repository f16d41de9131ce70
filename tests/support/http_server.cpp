/*
 * Implements a loopback HTTP test server. The constructor binds and listens, then starts an accept
 * thread that polls every 50 ms and starts one thread per connection. Each connection thread reads
 * up to the blank line that ends the header block, records the path and raw text under mutex_,
 * asks the handler for a reply and writes it with the framing and pacing the reply asks for. The
 * shared stopping_ flag is checked by the accept loop, the read loop and the body loop, so stop()
 * can join every thread. The file also provides a folder-serving handler and a wait for service
 * programs to end.
 */
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kvxtest {

TestHttpServer::TestHttpServer(Handler handler, int port) : handler_(std::move(handler)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 64) != 0) {
    ::close(listener_);
    throw std::runtime_error("bind/listen");
  }
  // With port 0 the kernel picks a free port, and getsockname reads back the one it bound.
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // The thread starts last, so acceptLoop only sees a listening socket and a port_ already set.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

std::vector<std::string> TestHttpServer::paths() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paths_;
}

std::vector<std::string> TestHttpServer::rawRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return raw_;
}

void TestHttpServer::stop() {
  // The exchange lets only the first call proceed, so the destructor's call after an explicit stop
  // returns at once.
  if (stopping_.exchange(true)) return;
  // The accept thread is joined before the list is swapped out, so no connection thread can be
  // added after the swap and miss its join. The listener is closed only after that join, so
  // acceptLoop never polls a closed descriptor.
  if (acceptThread_.joinable()) acceptThread_.join();
  ::close(listener_);
  std::list<std::thread> connections;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections.swap(connections_);
  }
  // Connection threads see stopping_ and leave their read and send loops, so these joins end even
  // for a client that never finishes its request.
  for (auto& t : connections) t.join();
}

void TestHttpServer::acceptLoop() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms timeout is what lets the loop notice stopping_; a blocking accept would wait for
    // the next client. Timeouts and errors both just retry.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

// send may write fewer bytes than asked, so the rest is sent in a loop. MSG_NOSIGNAL turns a peer
// that has closed into an error instead of a SIGPIPE that would end the process.
bool TestHttpServer::sendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void TestHttpServer::serve(int fd) {
  std::string request;
  char buf[4096];
  // Only the header block is read; any request body is ignored. A closed or failed connection ends
  // the loop with whatever arrived.
  while (request.find("\r\n\r\n") == std::string::npos && !stopping_) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  std::string path;
  // The path is the text between the first two spaces: "GET /a?x=1 HTTP/1.1" gives "/a?x=1". With
  // fewer than two spaces it stays empty.
  const size_t sp1 = request.find(' ');
  const size_t sp2 = sp1 == std::string::npos ? sp1 : request.find(' ', sp1 + 1);
  if (sp2 != std::string::npos) path = request.substr(sp1 + 1, sp2 - sp1 - 1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Every connection is recorded, even one that sent nothing usable, so paths() and
    // rawRequests() stay in step.
    paths_.push_back(path);
    raw_.push_back(request);
  }
  // A request without a path gets no reply, only the close.
  if (!path.empty() && !stopping_) respond(fd, handler_(path));
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

void TestHttpServer::respond(int fd, const HttpReply& r) {
  const std::string& body = r.sharedBody ? *r.sharedBody : r.body;
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " Test\r\n";
  head += "Connection: close\r\nContent-Type: application/octet-stream\r\n";
  // A contentLength text is sent as given, even when it disagrees with the body or is not a
  // number.
  if (!r.omitContentLength)
    head += "Content-Length: " + r.contentLength.value_or(std::to_string(body.size())) + "\r\n";
  if (r.chunked) head += "Transfer-Encoding: chunked\r\n";
  for (const std::string& line : r.extraHeaders) head += line + "\r\n";
  head += "\r\n";
  // A value of 0 sends the head in one piece. A piece of 10 for a 95-byte head gives ten sends,
  // the last of 5 bytes.
  const size_t headPiece = r.slowHeaderPiece ? r.slowHeaderPiece : head.size();
  for (size_t off = 0; off < head.size(); off += headPiece) {
    if (!sendAll(fd, head.data() + off, std::min(headPiece, head.size() - off))) return;
    if (r.slowHeaderDelayMs && !stopping_)
      std::this_thread::sleep_for(std::chrono::milliseconds(r.slowHeaderDelayMs));
  }
  // The default cutAfter of npos sends the whole body. A smaller value stops early, and serve then
  // closes the connection in the middle of the body.
  const size_t limit = std::min(r.cutAfter, body.size());
  const size_t piece = r.slowPiece ? r.slowPiece : (r.chunked ? 1000 : 1 << 20);
  for (size_t off = 0; off < limit && !stopping_; off += piece) {
    const size_t n = std::min(piece, limit - off);
    if (r.chunked) {
      char size[32];
      // Chunk sizes are hex: a 1000-byte piece is announced as "3e8\r\n".
      std::snprintf(size, sizeof size, "%zx\r\n", n);
      if (!sendAll(fd, size, std::strlen(size))) return;
    }
    if (!sendAll(fd, body.data() + off, n)) return;
    if (r.chunked && !sendAll(fd, "\r\n", 2)) return;
    if (r.slowDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(r.slowDelayMs));
  }
  // The zero-length last chunk is sent only when cutAfter did not shorten the body.
  if (r.chunked && limit == body.size()) sendAll(fd, "0\r\n\r\n", 5);
}

TestHttpServer::Handler folderHandler(const std::string& hostFolder) {
  namespace fs = std::filesystem;
  // The root is made canonical once, so the prefix test below compares it against a canonical file
  // path.
  const fs::path root = fs::weakly_canonical(hostFolder);
  return [root](const std::string& requestPath) {
    const std::string path = requestPath.substr(0, requestPath.find('?'));
    std::string decoded;
    for (size_t i = 0; i < path.size(); ++i) {
      // "%XX" is decoded only when two hex digits follow. A "%" near the end or "%zz" is kept as
      // written. "%2E%2E" becomes "..", which is then resolved like a literal "..".
      if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
        decoded += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += path[i];
      }
    }
    // relative_path drops the leading "/", so joining does not replace root. weakly_canonical
    // resolves "..", so "/../secret.txt" lands beside the root.
    const fs::path file = fs::weakly_canonical(root / fs::path(decoded).relative_path());
    const std::string rootText = root.string() + "/";
    // Requiring root plus "/" as prefix rejects paths outside the folder, a sibling such as
    // "files2" next to "files", and the root itself, which "/" maps to.
    if (file.string().rfind(rootText, 0) != 0 || !fs::is_regular_file(file))
      return HttpReply::withStatus(404);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return HttpReply::ok(bytes.str());
  };
}

namespace {
std::atomic<bool> g_stopRequested{false};
// The flag is atomic because the signal handler sets it while the wait loop reads it.
void onStopSignal(int) { g_stopRequested = true; }
}  // namespace

void waitUntilStopped() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  // sa_flags stays zero, so a signal interrupts poll or usleep and the loop re-checks the flag at
  // once.
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  struct stat in {};
  // Standard input is watched only when it is a pipe. On /dev/null, read would report end of file
  // at once and end the service immediately.
  const bool stdinIsPipe = ::fstat(0, &in) == 0 && S_ISFIFO(in.st_mode);
  while (!g_stopRequested) {
    pollfd p{0, POLLIN, 0};
    if (stdinIsPipe && ::poll(&p, 1, 100) > 0) {
      char buffer[256];
      // Incoming data is discarded. End of file, meaning the writer closed the pipe, or a read
      // error ends the wait.
      if (::read(0, buffer, sizeof buffer) <= 0) break;
    } else if (!stdinIsPipe) {
      ::usleep(100 * 1000);
    }
  }
}

}  // namespace kvxtest
