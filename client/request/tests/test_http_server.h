// A small HTTP/1.1 server for tests, on 127.0.0.1 and a free port. It answers
// every GET through a handler and can misbehave on demand: any status, a
// Content-Length that is missing, wrong or not a number, a chunked body, a
// slow body or header block, extra header lines (a second Content-Length, a
// Location) and a connection cut in the middle of the body. Every connection
// runs on a thread of its own; the destructor stops and joins them all.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kvxtest {

struct HttpReply {
  int status = 200;
  std::string body;
  // When set, sent in place of `body` without a copy per request (a large
  // body that many requests share).
  std::shared_ptr<const std::string> sharedBody;
  // The Content-Length text to send; nullopt sends the body's length.
  std::optional<std::string> contentLength;
  bool omitContentLength = false;
  bool chunked = false;            // send the body with chunked framing
  size_t cutAfter = std::string::npos;  // close after this many body bytes
  size_t slowPiece = 0;            // send the body in pieces of this size...
  int slowDelayMs = 0;             // ...with this pause after each piece
  std::vector<std::string> extraHeaders;  // header lines, without their line end
  size_t slowHeaderPiece = 0;      // send the header block in pieces of this size...
  int slowHeaderDelayMs = 0;       // ...with this pause after each piece

  static HttpReply ok(std::string body) {
    HttpReply r;
    r.body = std::move(body);
    return r;
  }
  static HttpReply redirect(int code, std::string location) {
    HttpReply r = withStatus(code);
    r.extraHeaders.push_back("Location: " + std::move(location));
    return r;
  }
  static HttpReply withStatus(int code) {
    HttpReply r;
    r.status = code;
    r.body = "status " + std::to_string(code);
    return r;
  }
};

class TestHttpServer {
 public:
  using Handler = std::function<HttpReply(const std::string& path)>;

  explicit TestHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 64) != 0) {
      ::close(listener_);
      throw std::runtime_error("bind/listen");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
  }

  ~TestHttpServer() { stop(); }
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }

  // Paths (with query) of every request received so far, in arrival order.
  std::vector<std::string> paths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paths_;
  }
  std::vector<std::string> rawRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return raw_;
  }

  void stop() {
    if (stopping_.exchange(true)) return;
    if (acceptThread_.joinable()) acceptThread_.join();
    ::close(listener_);
    std::list<std::thread> connections;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connections.swap(connections_);
    }
    for (auto& t : connections) t.join();
  }

 private:
  void acceptLoop() {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  void serve(int fd) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos && !stopping_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    std::string path;
    const size_t sp1 = request.find(' ');
    const size_t sp2 = sp1 == std::string::npos ? sp1 : request.find(' ', sp1 + 1);
    if (sp2 != std::string::npos) path = request.substr(sp1 + 1, sp2 - sp1 - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      paths_.push_back(path);
      raw_.push_back(request);
    }
    if (!path.empty() && !stopping_) respond(fd, handler_(path));
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  void respond(int fd, const HttpReply& r) {
    const std::string& body = r.sharedBody ? *r.sharedBody : r.body;
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " Test\r\n";
    head += "Connection: close\r\nContent-Type: application/octet-stream\r\n";
    if (!r.omitContentLength)
      head += "Content-Length: " + r.contentLength.value_or(std::to_string(body.size())) + "\r\n";
    if (r.chunked) head += "Transfer-Encoding: chunked\r\n";
    for (const std::string& line : r.extraHeaders) head += line + "\r\n";
    head += "\r\n";
    const size_t headPiece = r.slowHeaderPiece ? r.slowHeaderPiece : head.size();
    for (size_t off = 0; off < head.size(); off += headPiece) {
      if (!sendAll(fd, head.data() + off, std::min(headPiece, head.size() - off))) return;
      if (r.slowHeaderDelayMs && !stopping_)
        std::this_thread::sleep_for(std::chrono::milliseconds(r.slowHeaderDelayMs));
    }
    const size_t limit = std::min(r.cutAfter, body.size());
    const size_t piece = r.slowPiece ? r.slowPiece : (r.chunked ? 1000 : 1 << 20);
    for (size_t off = 0; off < limit && !stopping_; off += piece) {
      const size_t n = std::min(piece, limit - off);
      if (r.chunked) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        if (!sendAll(fd, size, std::strlen(size))) return;
      }
      if (!sendAll(fd, body.data() + off, n)) return;
      if (r.chunked && !sendAll(fd, "\r\n", 2)) return;
      if (r.slowDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(r.slowDelayMs));
    }
    if (r.chunked && limit == body.size()) sendAll(fd, "0\r\n\r\n", 5);
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::list<std::thread> connections_;
  std::vector<std::string> paths_;
  std::vector<std::string> raw_;
};

}  // namespace kvxtest
