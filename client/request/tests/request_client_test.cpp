#include "client/request/request_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/support/http_server.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/trace.h"
#include "tests/support/testsupport.h"

namespace {

using kvxtest::HttpReply;
using kvxtest::TestHttpServer;

std::string readHostFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Windows form of a host path (drive C: is the host root).
std::string windowsPath(const std::filesystem::path& p) {
  std::string s = "C:" + p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

TEST(Base64Encode, EncodesGroupsAndPadding) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},          {"f", "Zg=="},          {"fo", "Zm8="},
      {"foo", "Zm9v"},   {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="},
      {std::string("\0\0\0", 3), "AAAA"},
  };
  for (const auto& c : cases) {
    std::string out = "old content";
    const int n = Base64Encode(reinterpret_cast<const unsigned char*>(c.in.data()), c.in.size(), out);
    EXPECT_EQ(out, c.out) << "input of " << c.in.size() << " bytes";
    EXPECT_EQ(n, static_cast<int>(c.out.size()));
  }
}

TEST(RequestClient, BaseUrlAndRequestUrlCarryBase64Unescaped) {
  RequestClient client(L"example.host", 8080);
  EXPECT_EQ(client.GetBaseUrl(), L"http://example.host:8080/kvx_requests/");
  // "svc" -> "c3Zj"; the bytes FB FF -> "+/8=": plus, slash and padding stay.
  EXPECT_EQ(client.MakeRequestUrl("\xfb\xff", "svc"),
            "http://example.host:8080/kvx_requests/c3Zj*+/8=");
  EXPECT_EQ(client.MakeRequestUrl("foo", ""), "http://example.host:8080/kvx_requests/*Zm9v");
  client.SetServer(L"10.0.0.1", 80);
  EXPECT_EQ(client.GetBaseUrl(), L"http://10.0.0.1:80/kvx_requests/");
}

TEST(RequestClient, RequestSendsTheUrlAsGivenAndHandsOutTheBody) {
  TestHttpServer server([](const std::string&) { return HttpReply::ok("<Reply>yes</Reply>"); });
  RequestClient client(L"127.0.0.1", server.port());
  char* reply = nullptr;
  int length = -5;
  ASSERT_EQ(client.Request("\xfb\xff", reply, length, "svc"), 0);
  ASSERT_NE(reply, nullptr);
  ASSERT_EQ(length, 18);
  reply[length] = 0;  // the caller's terminator goes into the extra byte
  EXPECT_STREQ(reply, "<Reply>yes</Reply>");
  std::free(reply);
  ASSERT_EQ(server.paths().size(), 1u);
  EXPECT_EQ(server.paths()[0], "/kvx_requests/c3Zj*+/8=");
  EXPECT_NE(server.rawRequests()[0].find("User-Agent: kvx_http_session1\r\n"), std::string::npos);
}

// Each misbehaviour of the server, with what Request and Download give.
struct Misbehaviour {
  const char* what;
  HttpReply reply;
  int requestResult;
  int downloadResult;
};

std::vector<Misbehaviour> misbehaviours() {
  std::vector<Misbehaviour> v;
  auto add = [&](const char* what, HttpReply r, int req, int dl) { v.push_back({what, r, req, dl}); };
  add("404", HttpReply::withStatus(404), -1, -1);
  add("500", HttpReply::withStatus(500), -1, -1);
  add("empty body with length 0", HttpReply::ok(""), 0, 0);
  {
    HttpReply r = HttpReply::ok("abcdef");
    r.contentLength = "7";  // one byte more announced than sent
    add("body one byte short", r, -1, -1);
  }
  {
    HttpReply r = HttpReply::ok("abc");
    r.omitContentLength = true;
    add("no Content-Length, body", r, -1, -1);
  }
  {
    HttpReply r = HttpReply::ok("");
    r.omitContentLength = true;
    add("no Content-Length, empty body", r, 0, 0);  // counts as length 0
  }
  for (const char* bad : {"-5", "abc", "99999999999", "2147483648"}) {
    HttpReply r = HttpReply::ok("abc");
    r.contentLength = bad;
    add("unusable Content-Length", r, -1, -1);
  }
  {
    // RFC 9112: two lengths that differ leave the body's end unknown.
    HttpReply r = HttpReply::ok("");
    r.extraHeaders = {"Content-Length: 7"};
    add("two different Content-Length headers", r, -1, -1);
    r.extraHeaders = {"Content-Length:   0 "};
    add("the same Content-Length twice", r, 0, 0);
  }
  add("redirect without Location", HttpReply::withStatus(302), -1, -1);
  {
    HttpReply r = HttpReply::redirect(302, "file:///etc/passwd");
    add("redirect to another scheme", r, -1, -1);
    r = HttpReply::redirect(301, "ftp://127.0.0.1/x");
    add("redirect to ftp", r, -1, -1);
  }
  {
    HttpReply r = HttpReply::ok(std::string(5000, 'x'));
    r.contentLength = "10";
    r.chunked = true;  // the framing carries far more than announced
    add("body longer than Content-Length", r, -1, -1);
  }
  {
    HttpReply r = HttpReply::ok(std::string(4000, 'y'));
    r.cutAfter = 1500;
    add("connection cut in the body", r, -1, -1);
  }
  return v;
}

TEST(RequestClient, EachMisbehaviourOfTheServerGivesItsResult) {
  kvxtest::TempDir dir;
  for (const auto& m : misbehaviours()) {
    SCOPED_TRACE(m.what);
    TestHttpServer server([&](const std::string&) { return m.reply; });
    RequestClient client(L"127.0.0.1", server.port());
    char* reply = reinterpret_cast<char*>(1);
    int length = 0;
    const int r = client.Request("<x/>", reply, length, "svc");
    EXPECT_EQ(r, m.requestResult);
    if (r == 0) {
      ASSERT_NE(reply, nullptr);
      EXPECT_EQ(length, 0);
      std::free(reply);
    } else {
      EXPECT_EQ(reply, nullptr);
    }
    // An older copy of the file is replaced only by a whole body, and no
    // temporary file stays beside it.
    const auto file = dir.path() / "out.bin";
    { std::ofstream(file, std::ios::binary) << "older copy"; }
    EXPECT_EQ(client.Download("http://127.0.0.1:" + std::to_string(server.port()) + "/f",
                              windowsPath(file)),
              m.downloadResult);
    EXPECT_EQ(readHostFile(file), m.downloadResult == 0 ? m.reply.body : std::string("older copy"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_FALSE(client.IsBusy());
  }
}

TEST(RequestClient, ShorterContentLengthEndsTheBodyThere) {
  // HTTP framing: the bytes past Content-Length are not part of the reply.
  HttpReply r = HttpReply::ok("0123456789");
  r.contentLength = "4";
  TestHttpServer server([&](const std::string&) { return r; });
  RequestClient client(L"127.0.0.1", server.port());
  char* reply = nullptr;
  int length = 0;
  ASSERT_EQ(client.Request("d", reply, length, "s"), 0);
  ASSERT_EQ(length, 4);
  EXPECT_EQ(std::string(reply, 4), "0123");
  std::free(reply);
}

TEST(RequestClient, UnreachableServerFails) {
  int port;
  {
    TestHttpServer server([](const std::string&) { return HttpReply::ok(""); });
    port = server.port();
  }
  kvxtest::TempDir dir;
  RequestClient client(L"127.0.0.1", port);
  char* reply = nullptr;
  int length = 0;
  EXPECT_EQ(client.Request("d", reply, length, "s"), -1);
  EXPECT_EQ(reply, nullptr);
  EXPECT_EQ(client.Download("http://127.0.0.1:" + std::to_string(port) + "/x",
                            windowsPath(dir.path() / "x")),
            -1);
  EXPECT_EQ(client.GetTotalLength(), 0);
  EXPECT_EQ(client.GetReceivedLength(), 0);
}

TEST(RequestClient, DownloadWritesTheBodyAndCountsIt) {
  std::string body;
  for (int i = 0; i < 300000; ++i) body += static_cast<char>(i * 7);
  TestHttpServer server([&](const std::string& path) {
    return path == "/dir/sub/file.bin" ? HttpReply::ok(body) : HttpReply::withStatus(404);
  });
  kvxtest::TempDir dir;
  RequestClient client(L"127.0.0.1", server.port());
  const auto file = dir.path() / "file.bin";
  // Backslashes of the URL are sent as slashes.
  ASSERT_EQ(client.Download("http://127.0.0.1:" + std::to_string(server.port()) +
                                "\\dir\\sub/file.bin",
                            windowsPath(file)),
            0);
  EXPECT_EQ(readHostFile(file), body);
  EXPECT_EQ(client.GetTotalLength(), 300000);
  EXPECT_EQ(client.GetReceivedLength(), 300000);
  EXPECT_FALSE(client.IsBusy());
  EXPECT_NE(server.rawRequests()[0].find("User-Agent: kvx_http_session2\r\n"), std::string::npos);
}

TEST(RequestClient, DownloadIntoMissingFolderLeavesFlagsAlone) {
  kvxtest::TempDir dir;
  RequestClient client(L"127.0.0.1", 1);
  client.Cancel();
  EXPECT_EQ(client.Download("http://127.0.0.1:1/x", windowsPath(dir.path() / "no" / "x")), -3);
  EXPECT_TRUE(client.IsCancelSet());
}

TEST(RequestClient, CancelStopsADownload) {
  HttpReply slow = HttpReply::ok(std::string(200000, 'z'));
  slow.slowPiece = 2048;
  slow.slowDelayMs = 5;
  TestHttpServer server([&](const std::string&) { return slow; });
  kvxtest::TempDir dir;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/slow";

  {  // cancel set before the first read: nothing written
    RequestClient client(L"127.0.0.1", server.port());
    client.Cancel();
    const auto file = dir.path() / "before.bin";
    EXPECT_EQ(client.Download(url, windowsPath(file)), -2);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(client.IsCancelSet());
  }
  {  // cancel from another thread while the body arrives
    RequestClient client(L"127.0.0.1", server.port());
    const auto file = dir.path() / "during.bin";
    bool sawBusy = false;
    int32_t sawTotal = 0;
    std::thread watcher([&] {
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (client.GetReceivedLength() < 10000 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sawBusy = client.IsBusy();
      sawTotal = client.GetTotalLength();
      client.Cancel();
    });
    const int r = client.Download(url, windowsPath(file));
    watcher.join();
    EXPECT_EQ(r, -2);
    EXPECT_TRUE(sawBusy);
    EXPECT_EQ(sawTotal, 200000);
    EXPECT_LT(client.GetReceivedLength(), 200000);
    EXPECT_FALSE(std::filesystem::exists(file));  // no partial file
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_FALSE(client.IsCancelSet());
    EXPECT_FALSE(client.IsBusy());
  }
}

// Redirects are followed for both calls, to the end of a chain of up to five;
// a longer chain fails. A chain may go on to another server.
TEST(RequestClient, RedirectsAreFollowedToASmallLimit) {
  TestHttpServer other([](const std::string& path) {
    return path == "/elsewhere" ? HttpReply::ok("moved body") : HttpReply::withStatus(404);
  });
  const std::string otherUrl = "http://127.0.0.1:" + std::to_string(other.port()) + "/elsewhere";
  // "/hop/<n>/<code>" redirects n more times with the code, then ends at the
  // other server; request-service calls start a chain of `requestHops`.
  int requestHops = 0;
  TestHttpServer server([&](const std::string& path) {
    int hops = requestHops, code = 302;
    if (path.rfind("/hop/", 0) == 0) std::sscanf(path.c_str(), "/hop/%d/%d", &hops, &code);
    if (hops == 0) return HttpReply::redirect(code, otherUrl);
    return HttpReply::redirect(code, "/hop/" + std::to_string(hops - 1) + "/" + std::to_string(code));
  });
  kvxtest::TempDir dir;
  RequestClient client(L"127.0.0.1", server.port());
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  struct Case {
    int hops, code, result;
  };
  // hops + 1 redirects in all: the last one goes to the other server.
  for (const Case c : {Case{0, 301, 0}, Case{1, 302, 0}, Case{2, 303, 0}, Case{3, 307, 0}, Case{4, 308, 0},
                       Case{5, 302, -1}}) {
    SCOPED_TRACE(c.hops);
    const auto file = dir.path() / "moved.bin";
    EXPECT_EQ(client.Download(base + "/hop/" + std::to_string(c.hops) + "/" + std::to_string(c.code),
                              windowsPath(file)),
              c.result);
    if (c.result == 0) {
      EXPECT_EQ(readHostFile(file), "moved body");
    }
    requestHops = c.hops;
    char* reply = nullptr;
    int length = 0;
    EXPECT_EQ(client.Request("d", reply, length, "s"), c.result);
    if (c.result == 0) {
      EXPECT_EQ(std::string(reply, static_cast<size_t>(length)), "moved body");
    }
    std::free(reply);
  }
}

// A transfer goes on as long as some byte arrives within the receive limit,
// in the header block as in the body, and fails when none comes for longer.
// The clock runs 50 times faster: the limit is 300 ms.
TEST(RequestClient, TheReceiveLimitCountsEveryByteOfHeadersAndBody) {
  platform::base::setClockScale(0.02);
  struct Case {
    const char* what;
    size_t headerPiece;
    int headerDelayMs;
    size_t bodyPiece;
    int bodyDelayMs;
    int result;
  };
  const Case cases[] = {
      {"header block trickles for longer than the limit", 10, 60, 0, 0, 0},
      {"header block stalls", 30, 1500, 0, 0, -1},
      {"body trickles for longer than the limit", 0, 0, 4, 60, 0},
      {"body stalls", 0, 0, 20, 1500, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpReply r = HttpReply::ok(std::string(40, 'b'));
    r.slowHeaderPiece = c.headerPiece;
    r.slowHeaderDelayMs = c.headerDelayMs;
    r.slowPiece = c.bodyPiece;
    r.slowDelayMs = c.bodyDelayMs;
    TestHttpServer server([&](const std::string&) { return r; });
    RequestClient client(L"127.0.0.1", server.port());
    char* reply = nullptr;
    int length = 0;
    EXPECT_EQ(client.Request("d", reply, length, "s"), c.result);
    std::free(reply);
  }
  platform::base::setClockScale(1);
}

// Caps that no real server reaches: a reply or file announced larger than
// its cap is refused before anything is allocated or written, a body longer
// than announced (or any body when no length was announced) stops at once,
// and each refusal is traced.
TEST(RequestClient, OversizeRepliesAndFilesAreRefusedAndTraced) {
  std::vector<std::string> traced;
  std::mutex traceMutex;
  platform::base::setTraceSink([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(traceMutex);
    traced.push_back(line);
  });
  auto tracedRefusal = [&] {
    std::lock_guard<std::mutex> lock(traceMutex);
    for (const auto& line : traced)
      if (line.find("refused") != std::string::npos) return true;
    return false;
  };
  kvxtest::TempDir dir;
  const auto atCap = std::make_shared<const std::string>(size_t(RequestClient::kMaxReplyLength), 'r');
  struct Case {
    const char* what;
    HttpReply reply;
    bool download;       // Download with a cap of 1000 bytes, else Request
    int result;
    bool refusalTraced;
  };
  std::vector<Case> cases;
  {
    HttpReply r = HttpReply::ok("abc");
    r.contentLength = "2147483647";  // would allocate 2 GiB up front
    cases.push_back({"request announcing 2 GiB", r, false, -1, true});
    r.contentLength = std::to_string(RequestClient::kMaxReplyLength + 1);
    cases.push_back({"request one byte over its cap", r, false, -1, true});
    r = HttpReply::ok("");
    r.sharedBody = atCap;
    cases.push_back({"request at its cap", r, false, 0, false});
  }
  {
    HttpReply r = HttpReply::ok(std::string(1001, 'd'));
    cases.push_back({"download one byte over its cap", r, true, -1, true});
    r = HttpReply::ok(std::string(1000, 'd'));
    cases.push_back({"download at its cap", r, true, 0, false});
    r = HttpReply::ok(std::string(3 << 20, 'n'));
    r.omitContentLength = true;  // nothing announced: no byte can be taken
    cases.push_back({"download without Content-Length", r, true, -1, true});
    r = HttpReply::ok(std::string(3 << 20, 'c'));
    r.contentLength = "10";
    r.chunked = true;
    cases.push_back({"download longer than announced", r, true, -1, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> lock(traceMutex);
      traced.clear();
    }
    TestHttpServer server([&](const std::string&) { return c.reply; });
    RequestClient client(L"127.0.0.1", server.port());
    if (c.download) {
      const auto file = dir.path() / "capped.bin";
      std::filesystem::remove(file);
      EXPECT_EQ(client.Download("http://127.0.0.1:" + std::to_string(server.port()) + "/f",
                                windowsPath(file), 1000),
                c.result);
      // Nothing past the first piece was written, and nothing stays.
      EXPECT_LE(client.GetReceivedLength(), 1000);
      EXPECT_EQ(std::filesystem::exists(file), c.result == 0);
    } else {
      char* reply = nullptr;
      int length = 0;
      EXPECT_EQ(client.Request("d", reply, length, "s"), c.result);
      if (c.result == 0) {
        EXPECT_EQ(length, RequestClient::kMaxReplyLength);
      }
      std::free(reply);
    }
    EXPECT_EQ(tracedRefusal(), c.refusalTraced);
  }
  platform::base::setTraceSink(nullptr);
}

// Bytes that keep coming inside the receive limit do not keep an exchange
// alive past its overall deadline. The clock runs 100 times faster: the
// receive limit is 150 ms, the request deadline 1.2 s, the download's 9 s.
TEST(RequestClient, TheOverallDeadlineEndsADrippingReply) {
  platform::base::setClockScale(0.01);
  kvxtest::TempDir dir;
  struct Case {
    const char* what;
    size_t bytes;  // sent one by one, 40 ms apart
    bool download;
    int result;
  };
  const Case cases[] = {
      {"short reply within the deadline", 8, false, 0},
      {"reply dripping past the request deadline", 100, false, -1},
      {"file dripping past the download deadline", 400, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpReply r = HttpReply::ok(std::string(c.bytes, 'd'));
    r.slowPiece = 1;
    r.slowDelayMs = 40;
    TestHttpServer server([&](const std::string&) { return r; });
    RequestClient client(L"127.0.0.1", server.port());
    if (c.download) {
      const auto file = dir.path() / "drip.bin";
      EXPECT_EQ(client.Download("http://127.0.0.1:" + std::to_string(server.port()) + "/f",
                                windowsPath(file)),
                c.result);
      EXPECT_GT(client.GetReceivedLength(), 100);  // bytes did arrive all along
    } else {
      char* reply = nullptr;
      int length = 0;
      EXPECT_EQ(client.Request("d", reply, length, "s"), c.result);
      std::free(reply);
    }
  }
  platform::base::setClockScale(1);
}

// Cancel stops a request too, also while nothing arrives. The clock runs ten
// times slower, so neither the receive limit nor the deadline can end the
// exchange while the test runs: only the cancel can.
TEST(RequestClient, CancelStopsARequestThatWaitsForBytes) {
  platform::base::setClockScale(10);
  HttpReply stalled = HttpReply::ok(std::string(1000, 's'));
  stalled.slowPiece = 1;
  stalled.slowDelayMs = 3000;
  TestHttpServer server([&](const std::string&) { return stalled; });
  RequestClient client(L"127.0.0.1", server.port());
  std::thread canceller([&] {
    while (server.paths().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client.Cancel();
  });
  char* reply = nullptr;
  int length = 0;
  EXPECT_EQ(client.Request("d", reply, length, "s"), -1);
  canceller.join();
  EXPECT_EQ(reply, nullptr);
  EXPECT_FALSE(client.IsCancelSet());
  platform::base::setClockScale(1);
}

}  // namespace
