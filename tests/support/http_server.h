// A small HTTP/1.1 server for tests, on 127.0.0.1 and a free port (or a
// chosen one). It answers every GET through a handler and can misbehave on
// demand: any status, a Content-Length that is missing, wrong or not a number,
// a chunked body, a slow body or header block, extra header lines (a second
// Content-Length, a Location) and a connection cut in the middle of the body.
// Every connection runs on a thread of its own; the destructor stops and joins
// them all. The program kvx_http_service runs it over a folder of files.
#pragma once
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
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

  // Listens on 127.0.0.1 at `port` (0: a free one); throws when it cannot.
  explicit TestHttpServer(Handler handler, int port = 0);
  ~TestHttpServer() { stop(); }
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }

  // Paths (with query) of every request received so far, in arrival order.
  std::vector<std::string> paths() const;
  std::vector<std::string> rawRequests() const;

  void stop();

 private:
  void acceptLoop();
  bool sendAll(int fd, const char* data, size_t size);
  void serve(int fd);
  void respond(int fd, const HttpReply& r);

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

// A handler that serves the files of a host folder: the request path (its
// query left out, "%XX" decoded) names a file below the folder; 404 for a
// missing file and for a path that leaves the folder.
TestHttpServer::Handler folderHandler(const std::string& hostFolder);

// The end of a service program: waits for SIGTERM or SIGINT, or for the end
// of its standard input when that is a pipe.
void waitUntilStopped();

}  // namespace kvxtest
