// Client of the catalogue server's request service.
//
// Every call is one HTTP GET of
//   "http://" + host + ":" + port + "/kvx_requests/" + Base64(service) + "*" + Base64(request XML)
// whose reply body is an XML document in the ANSI code page. The same client
// downloads plain files of the server into local files, counting the bytes as
// they arrive so that another thread can watch the progress and cancel.
//
// A reply counts only with the status 200 and a body of exactly the announced
// Content-Length. A missing Content-Length counts as 0 (only an empty body is
// accepted then); a negative or unreadable one fails, and so do two
// Content-Length headers that differ. Redirects (301, 302, 303, 307, 308 with
// a Location) are followed to http and https addresses, at most 5 of them;
// the reply at the end of them is the one that counts.
//
// Every exchange has limits that no real catalogue server reaches: a reply or
// file larger than its cap is refused as soon as its Content-Length or its
// bytes show it, and an exchange that has not ended within its overall
// deadline is given up, however steadily bytes still arrive. Each refusal is
// written to the trace and the call fails like any other failed request.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks). The old
// content of `out` is replaced; returns the length of the encoded text.
int Base64Encode(const unsigned char* data, size_t length, std::string& out);

class RequestClient {
 public:
  RequestClient(std::wstring_view host, int port);
  RequestClient(const RequestClient&) = delete;
  RequestClient& operator=(const RequestClient&) = delete;

  // baseUrl = "http://" + host + ":" + port + "/kvx_requests/".
  void SetServer(std::wstring_view host, int port);

  // One request-service call. `document` and `service` are narrow (GBK) texts.
  // On 0 `reply` receives a malloc'ed buffer of replyLength + 1 bytes holding
  // the body (the caller puts the terminating 0 and frees it with free());
  // on -1 no buffer is handed out (reply is null).
  int Request(std::string_view document, char*& reply, int& replyLength,
              std::string_view service);

  // Downloads `url` (narrow text; every '\' is sent as '/') into the file
  // `filePath` (narrow Windows path). 0 the whole body is in the file, -1
  // failure, -2 stopped through Cancel(), -3 the file could not be opened.
  // The body goes to a temporary file beside `filePath`, which replaces the
  // file only when the whole body has arrived: a failed or stopped download
  // leaves an older file as it was and no partial file behind. A body larger
  // than `maxLength` bytes is refused.
  int Download(std::string_view url, std::string_view filePath,
               int64_t maxLength = kMaxDownloadLength);

  // Progress of a running download, readable from any thread.
  bool IsBusy() const { return busy_.load() != 0; }
  int32_t GetTotalLength() const { return totalLength_.load(); }
  int32_t GetReceivedLength() const { return receivedLength_.load(); }
  // Makes a running download or request stop at its next piece, without
  // writing it (within about a second also while nothing arrives). Every
  // download and request clears the flag when it ends.
  void Cancel() { cancel_.store(1); }
  bool IsCancelSet() const { return cancel_.load() != 0; }

  const std::wstring& GetBaseUrl() const { return baseUrl_; }
  // The URL that Request sends for these texts (also written to the trace).
  std::string MakeRequestUrl(std::string_view document, std::string_view service) const;

  // Bodies are read and written in pieces of at most this many bytes.
  static constexpr size_t kPieceSize = 512;
  // Waits applied to every exchange: connecting, and receiving (a transfer
  // during which no byte, of the header block or of the body, arrives for this
  // long is given up; measured on the system's clock, which KVX_CLOCK_SCALE
  // scales).
  static constexpr long kConnectTimeoutMs = 5000;
  static constexpr long kReceiveTimeoutMs = 15000;
  // Overall deadlines, from the start of the exchange to its last byte, on
  // the same clock: a request-service reply is a small XML document; a file
  // may be a viewer package of many megabytes from a slow server.
  static constexpr long kRequestDeadlineMs = 120000;
  static constexpr long kDownloadDeadlineMs = 900000;
  // The largest request-service reply taken (its buffer is allocated from
  // the announced length), and the default cap of a downloaded file.
  static constexpr int32_t kMaxReplyLength = 16 << 20;
  static constexpr int64_t kMaxDownloadLength = 256 << 20;

 private:
  std::atomic<int32_t> busy_{0};
  std::atomic<int32_t> cancel_{0};
  std::wstring baseUrl_;
  std::atomic<int32_t> totalLength_{0};
  std::atomic<int32_t> receivedLength_{0};
};
