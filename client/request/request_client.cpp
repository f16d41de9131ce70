#include "client/request/request_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

int Base64Encode(const unsigned char* data, size_t length, std::string& out) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  out.clear();
  if (data == nullptr || length == 0) return 0;
  out.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (length - i == 1) {
    const uint32_t v = uint32_t(data[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (length - i == 2) {
    const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return static_cast<int>(out.size());
}

namespace {

void ensureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Content-Length as the server sent it: plain decimal digits that fit the
// 32-bit counters. Anything else (negative, not a number, too large) makes the
// reply unusable; an absent header is taken as 0 by the callers.
bool parseContentLength(const std::string& text, int32_t& value) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' ||
                   text[e - 1] == '\n'))
    --e;
  if (b == e || e - b > 10) return false;
  int64_t v = 0;
  for (size_t i = b; i < e; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Bytes that may not stand in a URL as they are (blanks, controls, non-ASCII)
// are percent-encoded, as the Windows HTTP layer did; everything else,
// Base64's "+", "/" and "=" among it, is sent as given.
std::string canonicalUrl(std::string_view url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// A redirect that the exchange follows (GET stays GET for all of them).
bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// How many redirects one exchange follows; more fails the exchange.
constexpr long kMaxRedirects = 5;

// One HTTP GET. The handlers see the status and the Content-Length text when
// the header block of the final reply has ended, then the body in pieces of
// at most 512 bytes; either may stop the transfer by returning false.
struct Exchange {
  CURL* curl = nullptr;
  bool haveContentLength = false;
  bool conflictingLength = false;  // two Content-Length headers that differ
  bool haveLocation = false;
  std::string contentLength;
  bool headersDone = false;
  bool stoppedByHandler = false;
  bool timedOut = false;
  bool pastDeadline = false;
  bool cancelled = false;
  // The receive rule: a transfer fails when no byte at all (header or body)
  // has arrived for kReceiveTimeoutMs on the system's clock.
  uint64_t bytesSeen = 0;
  uint32_t lastByteAt = 0;
  // The overall rule: the whole exchange ends within deadlineMs of its start.
  uint32_t startedAt = 0;
  uint32_t deadlineMs = 0;
  // The client's cancel flag: a set flag stops the transfer also while
  // nothing arrives.
  const std::atomic<int32_t>* cancel = nullptr;
  std::function<bool(long status, bool haveLength, const std::string& length)> onHeaders;
  std::function<bool(const char* data, size_t size)> onPiece;
};

size_t headerCallback(char* buffer, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t length = size * count;
  std::string line(buffer, length);
  ex->lastByteAt = platform::base::tickCount();
  if (line.rfind("HTTP/", 0) == 0) {  // a new status line starts a new header block
    ex->haveContentLength = false;
    ex->conflictingLength = false;
    ex->haveLocation = false;
    ex->contentLength.clear();
    ex->headersDone = false;
    return length;
  }
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(ex->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return length;  // interim reply
    if (isRedirect(status) && ex->haveLocation) return length;  // followed; its body is skipped
    ex->headersDone = true;
    // Two different lengths leave the body's end unknown (RFC 9112, 6.3):
    // the reply is refused, whichever the handler would have taken.
    if (ex->conflictingLength) {
      ex->stoppedByHandler = true;
      return 0;
    }
    if (ex->onHeaders && !ex->onHeaders(status, ex->haveContentLength, ex->contentLength)) {
      ex->stoppedByHandler = true;
      return 0;
    }
    return length;
  }
  static const char kName[] = "content-length:";
  static const char kLocation[] = "location:";
  if (line.size() >= sizeof(kName) - 1 &&
      strncasecmp(line.c_str(), kName, sizeof(kName) - 1) == 0) {
    std::string value = line.substr(sizeof(kName) - 1);
    if (ex->haveContentLength && trimmed(value) != trimmed(ex->contentLength)) ex->conflictingLength = true;
    ex->haveContentLength = true;
    ex->contentLength = std::move(value);
  } else if (line.size() >= sizeof(kLocation) - 1 &&
             strncasecmp(line.c_str(), kLocation, sizeof(kLocation) - 1) == 0) {
    ex->haveLocation = !trimmed(std::string_view(line).substr(sizeof(kLocation) - 1)).empty();
  }
  return length;
}

// Called by the transfer at least once a second, also while nothing arrives.
// Every byte the connection has received counts, so that a header block or a
// body arriving slowly goes on as long as some byte comes within the limit.
int progressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* ex = static_cast<Exchange*>(user);
  const uint32_t now = platform::base::tickCount();
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(ex->curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
        size >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received &&
        info.tcpi_bytes_received != ex->bytesSeen) {
      ex->bytesSeen = info.tcpi_bytes_received;
      ex->lastByteAt = now;
    }
  }
  if (ex->cancel && ex->cancel->load() != 0) {
    ex->cancelled = true;
    return 1;  // stops the transfer
  }
  if (now - ex->lastByteAt >= static_cast<uint32_t>(RequestClient::kReceiveTimeoutMs)) {
    ex->timedOut = true;
    return 1;
  }
  if (now - ex->startedAt >= ex->deadlineMs) {
    ex->pastDeadline = true;
    return 1;
  }
  return 0;
}

size_t writeCallback(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t length = size * count;
  ex->lastByteAt = platform::base::tickCount();
  for (size_t offset = 0; offset < length; offset += RequestClient::kPieceSize) {
    const size_t piece = std::min(RequestClient::kPieceSize, length - offset);
    if (!ex->onPiece(data + offset, piece)) {
      ex->stoppedByHandler = true;
      return 0;  // makes the transfer fail at once
    }
  }
  return length;
}

// Runs the exchange; returns false when the URL could not be fetched at all
// (connection, protocol or time-out failure, or a handler stopped it).
bool runExchange(const std::string& url, const char* agent, Exchange& ex) {
  ensureCurlInitialised();
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  ex.curl = curl;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed, as the Windows HTTP layer did: http and https
  // only, and a few of them.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, RequestClient::kConnectTimeoutMs);
  ex.lastByteAt = platform::base::tickCount();
  ex.startedAt = ex.lastByteAt;
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progressCallback);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ex);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 64L * 1024);
  // Always fetched from the server, never from a cache on the way.
  struct curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Cache-Control: no-cache");
  headers = curl_slist_append(headers, "Pragma: no-cache");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, headerCallback);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeCallback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
  const CURLcode rc = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  ex.curl = nullptr;
  if (ex.pastDeadline)
    platform::base::tracef("http: %s given up, not done within %u ms", url.c_str(), ex.deadlineMs);
  return rc == CURLE_OK;
}

// A temporary file beside `hostPath` that a download writes; it replaces the
// file only when the whole body has arrived.
struct PartFile {
  std::string target;
  std::string path;
  FILE* file = nullptr;

  bool open(const std::string& hostPath) {
    target = hostPath;
    path = hostPath + ".XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
      path.clear();
      return false;
    }
    ::fchmod(fd, 0644);
    file = ::fdopen(fd, "wb");
    if (!file) {
      ::close(fd);
      discard();
      return false;
    }
    return true;
  }
  // Closes the file; true when everything written reached it.
  bool close() {
    if (!file) return false;
    const bool ok = std::fclose(file) == 0;
    file = nullptr;
    return ok;
  }
  // Puts the written file in the target's place.
  bool commit() {
    if (path.empty() || ::rename(path.c_str(), target.c_str()) != 0) return false;
    path.clear();
    return true;
  }
  void discard() {
    if (!path.empty()) ::unlink(path.c_str());
    path.clear();
  }
  ~PartFile() {
    if (file) std::fclose(file);
    discard();
  }
};

}  // namespace

RequestClient::RequestClient(std::wstring_view host, int port) { SetServer(host, port); }

void RequestClient::SetServer(std::wstring_view host, int port) {
  baseUrl_ = L"http://";
  baseUrl_ += host;
  baseUrl_ += L":" + std::to_wstring(port) + L"/kvx_requests/";
}

std::string RequestClient::MakeRequestUrl(std::string_view document,
                                          std::string_view service) const {
  std::string serviceText, documentText;
  Base64Encode(reinterpret_cast<const unsigned char*>(service.data()), service.size(),
               serviceText);
  Base64Encode(reinterpret_cast<const unsigned char*>(document.data()), document.size(),
               documentText);
  return platform::base::wideToGbk(baseUrl_) + serviceText + "*" + documentText;
}

int RequestClient::Request(std::string_view document, char*& reply, int& replyLength,
                           std::string_view service) {
  reply = nullptr;
  replyLength = 0;
  const std::string url = MakeRequestUrl(document, service);
  platform::base::traceA(url);

  char* buffer = nullptr;
  int32_t announced = 0;
  int64_t total = 0;
  bool usable = false;

  Exchange ex;
  ex.deadlineMs = static_cast<uint32_t>(kRequestDeadlineMs);
  ex.cancel = &cancel_;
  ex.onHeaders = [&](long status, bool haveLength, const std::string& length) {
    if (status != 200) return false;
    // A reply without Content-Length counts as an empty body.
    if (haveLength && !parseContentLength(length, announced)) return false;
    if (announced > kMaxReplyLength) {
      platform::base::tracef("http: reply refused, %d bytes announced, more than %d",
                             static_cast<int>(announced), static_cast<int>(kMaxReplyLength));
      return false;
    }
    buffer = static_cast<char*>(std::malloc(static_cast<size_t>(announced) + 1));
    if (!buffer) return false;
    usable = true;
    return true;
  };
  ex.onPiece = [&](const char* data, size_t size) {
    // A body longer than announced is never stored past the buffer's end.
    if (!buffer || total + static_cast<int64_t>(size) > announced) {
      usable = false;
      return false;
    }
    std::copy(data, data + size, buffer + total);
    total += static_cast<int64_t>(size);
    return true;
  };
  const bool fetched = runExchange(canonicalUrl(url), "kvx_http_session1", ex);
  if (!ex.headersDone) {
    totalLength_.store(0);
    receivedLength_.store(0);
  }
  cancel_.exchange(0);
  if (!fetched || !usable || total != announced) {
    std::free(buffer);
    return -1;
  }
  reply = buffer;
  replyLength = announced;
  return 0;
}

int RequestClient::Download(std::string_view url, std::string_view filePath, int64_t maxLength) {
  const std::wstring widePath = platform::base::gbkToWide(filePath);
  const std::string hostPath = platform::base::toHostPath(widePath);
  PartFile part;
  if (hostPath.empty() || !part.open(hostPath)) {
    platform::base::tracef("*****open file: %s failed.", std::string(filePath).c_str());
    return -3;
  }
  FILE* file = part.file;
  std::vector<char> fileBuffer(64 * 1024);
  std::setvbuf(file, fileBuffer.data(), _IOFBF, fileBuffer.size());
  receivedLength_.store(0);
  int result = -1;

  std::string address(url);
  std::replace(address.begin(), address.end(), '\\', '/');

  bool headersUsable = false;
  bool writeFailed = false;
  Exchange ex;
  ex.deadlineMs = static_cast<uint32_t>(kDownloadDeadlineMs);
  ex.cancel = &cancel_;
  ex.onHeaders = [&](long status, bool haveLength, const std::string& length) {
    if (status != 200) return false;
    int32_t announced = 0;  // a missing Content-Length counts as 0
    if (haveLength && !parseContentLength(length, announced)) return false;
    if (announced > maxLength) {
      platform::base::tracef("http: download of %s refused, %d bytes announced, more than %lld",
                             address.c_str(), static_cast<int>(announced),
                             static_cast<long long>(maxLength));
      return false;
    }
    busy_.exchange(1);
    totalLength_.exchange(announced);
    platform::base::traceA("http send(2) ,then start to read data");
    headersUsable = true;
    return true;
  };
  ex.onPiece = [&](const char* data, size_t size) {
    if (cancel_.load() != 0) return false;
    // Bytes past the announced length (or any byte when none was announced)
    // can never make a complete download: the transfer stops there.
    if (static_cast<int64_t>(receivedLength_.load()) + static_cast<int64_t>(size) > totalLength_.load()) {
      platform::base::tracef("http: download of %s refused, more bytes than the %d announced",
                             address.c_str(), static_cast<int>(totalLength_.load()));
      return false;
    }
    if (std::fwrite(data, 1, size, file) != size) {
      writeFailed = true;
      return false;
    }
    receivedLength_.fetch_add(static_cast<int32_t>(size));
    return true;
  };
  const bool fetched = runExchange(canonicalUrl(address), "kvx_http_session2", ex);
  if (!ex.headersDone) {
    totalLength_.store(0);
    receivedLength_.store(0);
  }
  if (cancel_.load() != 0) {
    result = -2;
  } else if (headersUsable && fetched && !writeFailed &&
             receivedLength_.load() == totalLength_.load()) {
    result = 0;
  }
  busy_.exchange(0);
  cancel_.exchange(0);
  if (!part.close() && result == 0) result = -1;
  if (result == 0 && !part.commit()) {
    platform::base::tracef("*****replace file: %s failed.", std::string(filePath).c_str());
    result = -1;
  }
  return result;
}
