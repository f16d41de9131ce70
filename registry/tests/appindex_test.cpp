// appindex against a test request service on 127.0.0.1: the requests it sends
// and the codes its exports give.
#include "registry/appindex/appindex.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tinyxml.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/catalogue_service.h"
#include "tests/support/http_server.h"
#include "platform/base/text.h"

namespace pb = platform::base;
using kvxtest::HttpReply;
using kvxtest::TestHttpServer;

namespace {

// The request service: decodes every request into its service name and body
// and answers with the reply that the test set.
class AppIndexService {
 public:
  // The recorded lists and the reply are touched only under mutex_, which the getters also take. A
  // path that readServiceCall cannot decode is still answered, but it leaves no entry in bodies()
  // or services().
  AppIndexService()
      : server_([this](const std::string& path) {
          std::lock_guard<std::mutex> lock(mutex_);
          if (const auto call = kvxtest::readServiceCall(path)) {
            services_.push_back(call->service);
            bodies_.push_back(call->document);
          }
          return reply_;
        }) {}

  // The reply applies to every request from here on, until the next call.
  void reply(HttpReply r) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = std::move(r);
  }
  int port() const { return server_.port(); }
  std::vector<std::string> bodies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bodies_;
  }
  std::vector<std::string> services() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return services_;
  }

 private:
  mutable std::mutex mutex_;
  HttpReply reply_ = HttpReply::ok("");
  std::vector<std::string> bodies_, services_;
  // Declared last, so it is constructed after the mutex, reply and lists its handler uses, and
  // destroyed before them.
  TestHttpServer server_;
};

// A port on which nothing listens.
int closedPort() {
  // Binding the zeroed address to port 0 lets the system pick a free loopback port. Once the
  // socket is closed nothing listens there, so connections to that port are refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// The attributes of the one AppItem of a request body, in order.
std::vector<std::pair<std::string, std::string>> itemAttributes(const std::string& body) {
  TiXmlDocument doc;
  doc.Parse(body.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  EXPECT_FALSE(doc.Error()) << body;
  std::vector<std::pair<std::string, std::string>> out;
  // TiXmlHandle gives null through any missing step, so a body without Request/Data/AppItem yields
  // an empty list instead of a crash.
  const TiXmlElement* item = TiXmlHandle(&doc).FirstChild("Request").FirstChild("Data").FirstChild("AppItem").ToElement();
  if (!item) return out;
  EXPECT_EQ(item->NextSiblingElement(), nullptr);
  for (const TiXmlAttribute* a = item->FirstAttribute(); a; a = a->Next()) out.emplace_back(a->Name(), a->Value());
  return out;
}

// Every request body starts with this text; each expected body below adds a Data element with its
// RequestId.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"gb2312\" ?><Request><SvcId>9</SvcId><Type>xml</Type>";

class AppIndexTest : public ::testing::Test {
 protected:
  AppIndexService service_;
  const wchar_t* host_ = L"127.0.0.1";
};

AppIndexRecord record(const std::string& id, const std::string& name, const std::string& path, int type) {
  AppIndexRecord r;
  r.AppId = id;
  r.AppName = name;
  r.AppPath = path;
  r.AppType = type;
  return r;
}

TEST_F(AppIndexTest, RequestsCarryTheItemInTheirEnvelope) {
  // One success reply serves both inserts and the removal.
  service_.reply(HttpReply::ok("<r><error_code>0</error_code></r>"));
  const AppIndexRecord full = record("a1", "Tools", "C:\\Apps\\a1", 7);
  ASSERT_EQ(insert_update_app_index(host_, service_.port(), &full), 0);
  const AppIndexRecord noName = record("a2", "", "C:\\a2", -3);
  // An empty AppName is left out of the item rather than sent as an empty attribute. A negative
  // AppType is sent as written.
  ASSERT_EQ(insert_update_app_index(host_, service_.port(), &noName), 0);
  ASSERT_EQ(remove_app_index(host_, service_.port(), "a1"), 0);
  // A query needs a reply it can parse; an empty root element gives success with no records.
  service_.reply(HttpReply::ok("<Apps/>"));
  AppIndexRecord* records = nullptr;
  int count = -1;
  ASSERT_EQ(query_app_index_by_id(host_, service_.port(), "", &records, &count), 0);
  ASSERT_EQ(query_app_index_by_type(host_, service_.port(), 12, &records, &count), 0);

  // RequestId shows the kind of call: 1 for insert or update, 2 for removal, 3 for both queries.
  // An empty id is still sent, as AppId="".
  const std::vector<std::string> expected = {
      kHead + "<Data RequestId=\"1\"><AppItem AppId=\"a1\" AppName=\"Tools\" AppPath=\"C:\\Apps\\a1\" "
              "AppType=\"7\" /></Data></Request>",
      kHead + "<Data RequestId=\"1\"><AppItem AppId=\"a2\" AppPath=\"C:\\a2\" AppType=\"-3\" /></Data></Request>",
      kHead + "<Data RequestId=\"2\"><AppItem AppId=\"a1\" /></Data></Request>",
      kHead + "<Data RequestId=\"3\"><AppItem AppId=\"\" /></Data></Request>",
      kHead + "<Data RequestId=\"3\"><AppItem AppType=\"12\" /></Data></Request>",
  };
  EXPECT_EQ(service_.bodies(), expected);
  EXPECT_EQ(service_.services(), std::vector<std::string>(expected.size(), "AppIndexEM"));
}

TEST_F(AppIndexTest, ValuesAreEscapedAndKeepTheirBytes) {
  service_.reply(HttpReply::ok(""));
  const std::string chinese = pb::wideToGbk(L"齿轮设计");
  // The AppId tries to close its quote and add an attribute of its own. Parsing must still find
  // exactly these four attributes with the original bytes, which holds only if quotes, angle
  // brackets and ampersands are escaped and the GBK bytes pass unchanged.
  const AppIndexRecord r = record("x\" AppType=\"9", "<b>&'" + chinese, "C:\\" + chinese + "\\a&b", 1);
  ASSERT_EQ(insert_update_app_index(host_, service_.port(), &r), 0);
  ASSERT_EQ(service_.bodies().size(), 1u);
  using Attrs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(itemAttributes(service_.bodies()[0]),
            (Attrs{{"AppId", r.AppId}, {"AppName", r.AppName}, {"AppPath", r.AppPath}, {"AppType", "1"}}));
}

// Replies to an insert or a removal, with the codes they give.
TEST_F(AppIndexTest, InsertAndRemoveCodes) {
  // Insert failures give 3 and removal failures 4, whether the service reported an error code, the
  // HTTP status failed or the body came up short. A reply with no error_code, or an empty reply,
  // counts as success. A first error_code of " 5" fails even though a 0 follows it.
  struct Case {
    const char* what;
    HttpReply reply;
    int insertCode, removeCode;
  } cases[] = {
      {"error_code 0", HttpReply::ok("<reply><error_code>0</error_code></reply>"), 0, 0},
      {"no error_code", HttpReply::ok("<reply>fine</reply>"), 0, 0},
      {"empty reply", HttpReply::ok(""), 0, 0},
      {"error_code 5", HttpReply::ok("<reply><error_code> 5</error_code><error_code>0</error_code></reply>"), 3, 4},
      {"negative code", HttpReply::ok("<error_code>-1</error_code>"), 3, 4},
      {"unclosed code", HttpReply::ok("<error_code>7"), 3, 4},
      {"status 500", HttpReply::withStatus(500), 3, 4},
      {"short body", [] {
         // Content-Length claims more bytes than the body holds, so the reply ends early.
         HttpReply r = HttpReply::ok("<error_code>0</error_code>");
         r.contentLength = "99";
         return r;
       }(), 3, 4},
  };
  const AppIndexRecord r = record("a1", "n", "C:\\a1", 1);
  for (const Case& c : cases) {
    service_.reply(c.reply);
    EXPECT_EQ(insert_update_app_index(host_, service_.port(), &r), c.insertCode) << c.what;
    EXPECT_EQ(remove_app_index(host_, service_.port(), "a1"), c.removeCode) << c.what;
  }
  // An unreachable service fails with the same codes as a failing reply.
  const int nowhere = closedPort();
  EXPECT_EQ(insert_update_app_index(host_, nowhere, &r), 3);
  EXPECT_EQ(remove_app_index(host_, nowhere, "a1"), 4);
}

// Each call here fails with 2 before any request is sent: a null host, record, id or output
// pointer, or an empty id or path.
TEST_F(AppIndexTest, BadArgumentsSendNothing) {
  const int port = service_.port();
  AppIndexRecord noId = record("", "n", "C:\\a", 1);
  AppIndexRecord noPath = record("a", "n", "", 1);
  AppIndexRecord good = record("a", "n", "C:\\a", 1);
  EXPECT_EQ(insert_update_app_index(host_, port, nullptr), 2);
  EXPECT_EQ(insert_update_app_index(host_, port, &noId), 2);
  EXPECT_EQ(insert_update_app_index(host_, port, &noPath), 2);
  EXPECT_EQ(insert_update_app_index(nullptr, port, &good), 2);
  EXPECT_EQ(remove_app_index(host_, port, nullptr), 2);
  EXPECT_EQ(remove_app_index(host_, port, ""), 2);
  EXPECT_EQ(remove_app_index(nullptr, port, "a"), 2);

  // These are sentinels; the checks at the end show that failed calls write neither output.
  AppIndexRecord* records = reinterpret_cast<AppIndexRecord*>(0x1);
  int count = -7;
  EXPECT_EQ(query_app_index_by_id(host_, port, nullptr, &records, &count), 2);
  EXPECT_EQ(query_app_index_by_id(host_, port, "a", nullptr, &count), 2);
  EXPECT_EQ(query_app_index_by_id(host_, port, "a", &records, nullptr), 2);
  EXPECT_EQ(query_app_index_by_id(nullptr, port, "a", &records, &count), 2);
  EXPECT_EQ(query_app_index_by_type(host_, port, 1, nullptr, &count), 2);
  EXPECT_EQ(query_app_index_by_type(host_, port, 1, &records, nullptr), 2);
  EXPECT_EQ(records, reinterpret_cast<AppIndexRecord*>(0x1));
  EXPECT_EQ(count, -7);
  EXPECT_TRUE(service_.bodies().empty());
}

TEST_F(AppIndexTest, QueryReturnsTheRootsAppChildren) {
  const std::string chinese = pb::wideToGbk(L"弹簧");
  // Only App elements directly under the root are records; the one nested in Other is skipped.
  // Entities are decoded (&amp; becomes &), and AppType " -2x" reads as -2.
  service_.reply(HttpReply::ok("<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Result>\n"
                               "  <App AppId=\"a1\" AppName=\"" + chinese + "\" AppPath=\"C:\\a&amp;1\" AppType=\"4\"/>\n"
                               "  <Other><App AppId=\"nested\"/></Other>\n"
                               "  <App AppId=\"a2\" AppType=\" -2x\"/>\n"
                               "  <App AppId=\"a3\"/>\n"
                               "</Result>"));
  // Both query kinds parse the reply the same way. The reply is fixed, so the id or type sent
  // filters nothing.
  for (int byType = 0; byType < 2; ++byType) {
    AppIndexRecord* records = nullptr;
    int count = 0;
    const int code = byType ? query_app_index_by_type(host_, service_.port(), 4, &records, &count)
                            : query_app_index_by_id(host_, service_.port(), "a1", &records, &count);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(count, 3);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records[0].AppId, "a1");
    EXPECT_EQ(records[0].AppName, chinese);
    EXPECT_EQ(records[0].AppPath, "C:\\a&1");
    EXPECT_EQ(records[0].AppType, 4);
    EXPECT_EQ(records[1].AppId, "a2");
    EXPECT_EQ(records[1].AppName, "");
    EXPECT_EQ(records[1].AppType, -2);
    EXPECT_EQ(records[2].AppId, "a3");
    // A missing AppType reads as 0 and a missing AppName as empty text.
    EXPECT_EQ(records[2].AppType, 0);
    release_app_index_info(records);
  }
  // Releasing null is accepted.
  release_app_index_info(nullptr);
}

// Replies to a query, with the codes they give; a failed query leaves the
// caller's outputs alone.
TEST_F(AppIndexTest, QueryCodes) {
  // Code 1 marks a reply that is not a usable XML document, and 3 a failed status or transfer. A
  // document with no direct App child still succeeds, with records null and count 0.
  struct Case {
    const char* what;
    HttpReply reply;
    int code;
    bool empty;  // success without records
  } cases[] = {
      {"no App element", HttpReply::ok("<Result><Item/></Result>"), 0, true},
      {"only nested App", HttpReply::ok("<Result><x><App AppId=\"n\"/></x></Result>"), 0, true},
      {"empty reply", HttpReply::ok(""), 1, false},
      {"not XML", HttpReply::ok("error: no such service"), 1, false},
      {"broken XML", HttpReply::ok("<Result><App AppId=\"a\"></Result>"), 1, false},
      {"declaration only", HttpReply::ok("<?xml version=\"1.0\" ?>"), 1, false},
      {"status 404", HttpReply::withStatus(404), 3, false},
      {"cut body", [] {
         HttpReply r = HttpReply::ok("<Result><App AppId=\"a\"/></Result>");
         // This reply is cut short at 10. It fails as a transfer, with code 3, not as bad XML.
         r.cutAfter = 10;
         return r;
       }(), 3, false},
  };
  for (const Case& c : cases) {
    service_.reply(c.reply);
    for (int byType = 0; byType < 2; ++byType) {
      AppIndexRecord* records = reinterpret_cast<AppIndexRecord*>(0x1);
      int count = -7;
      const int code = byType ? query_app_index_by_type(host_, service_.port(), 1, &records, &count)
                              : query_app_index_by_id(host_, service_.port(), "a", &records, &count);
      EXPECT_EQ(code, c.code) << c.what;
      if (c.empty) {
        EXPECT_EQ(records, nullptr) << c.what;
        EXPECT_EQ(count, 0) << c.what;
      } else {
        EXPECT_EQ(records, reinterpret_cast<AppIndexRecord*>(0x1)) << c.what;
        EXPECT_EQ(count, -7) << c.what;
      }
    }
  }
  AppIndexRecord* records = nullptr;
  int count = 0;
  // A refused connection gives 3 for both kinds of query.
  EXPECT_EQ(query_app_index_by_id(host_, closedPort(), "a", &records, &count), 3);
  EXPECT_EQ(query_app_index_by_type(host_, closedPort(), 1, &records, &count), 3);
}

}  // namespace
