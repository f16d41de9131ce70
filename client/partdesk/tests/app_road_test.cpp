// The road of catalogue applications against a request service of our own:
// the list, the description files and icons, the cached and assigned lists,
// the viewer package download, unpacking, and the start of the stand-in
// viewer with its hand-off files.
#include <tinyxml.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "tests/support/zip_writer.h"
#include "client/partdesk/core/app_list.h"
#include "client/partdesk/core/app_task_pool.h"
#include "client/partdesk/core/open_app.h"
#include "client/partdesk/tests/partdesk_fixture.h"
#include "tests/support/catalogue_service.h"
#include "tests/support/http_server.h"
#include "platform/base/clock.h"
#include "platform/base/folders.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace {

using namespace pdtest;
using kvxtest::HttpReply;
namespace pb = platform::base;

// The request service and file server of a catalogue server, scripted by
// each test: unlike the folder-based kvxtest::CatalogueService it fails the
// list or the package on demand, drips replies, counts the requests and
// answers 400 to a request document other than the client's own, which the
// road tests assert on.
struct CatalogueServer {
  int listStatus = 200;
  std::string listReply;
  std::map<std::string, std::string> viewerReplies;  // by service name (mainId)
  std::string package;
  int packageStatus = 200;
  size_t slowPiece = 0;
  std::atomic<int> packageRequests{0};
  std::atomic<int> badRequests{0};
  std::atomic<int> listRequests{0};
  // Replies that stand in for the usual one of a file path.
  std::map<std::string, HttpReply> fileReplies;
  // Changes the list reply (a slow body, ...).
  std::function<void(HttpReply&)> shapeList;
  // Runs first for every request (on the request's thread: it may hold the
  // reply back).
  std::function<void(const std::string& path)> beforeReply;

  HttpReply handle(const std::string& path) {
    if (beforeReply) beforeReply(path);
    if (auto it = fileReplies.find(path); it != fileReplies.end()) return it->second;
    if (path.rfind(kvxtest::kServiceCallPrefix, 0) == 0) {
      const std::optional<kvxtest::ServiceCall> call = kvxtest::readServiceCall(path);
      if (!call) return bad();
      const std::string& service = call->service;
      const std::string& document = call->document;
      if (service == "ebinder_server_list_show") {
        if (document != MakeAppListRequest()) return bad();
        ++listRequests;
        HttpReply r = HttpReply::ok(listReply);
        r.status = listStatus;
        if (shapeList) shapeList(r);
        return r;
      }
      if (document != MakeViewerInfoRequest()) return bad();
      auto it = viewerReplies.find(service);
      return it == viewerReplies.end() ? HttpReply::withStatus(500) : HttpReply::ok(it->second);
    }
    if (path == "/downloadclientprog/viewer.zip") {
      ++packageRequests;
      if (packageStatus != 200) return HttpReply::withStatus(packageStatus);
      HttpReply r = HttpReply::ok(package);
      if (slowPiece) {
        r.slowPiece = slowPiece;
        r.slowDelayMs = 20;
      }
      return r;
    }
    // "/<id>/xml/appInfo.xml" and "/<id>/icon/<id>.ico"
    const size_t slash = path.find('/', 1);
    const std::string id = slash == std::string::npos ? "" : path.substr(1, slash - 1);
    if (path == "/" + id + "/xml/appInfo.xml")
      return HttpReply::ok("<AppInfo><Other>x</Other><MainID>main_" + id + "</MainID></AppInfo>");
    if (path == "/" + id + "/icon/" + id + ".ico") return HttpReply::ok("ICON-" + id);
    return HttpReply::withStatus(404);
  }
  HttpReply bad() {
    ++badRequests;
    return HttpReply::withStatus(400);
  }
};

// The stand-in viewer with a read-me; with a mark, also "which.txt" holding
// it, which tells packages apart.
std::string viewerPackage(const std::string& mark = "") {
  const fs::path viewer = fs::canonical("/proc/self/exe").parent_path() / "ebinder_viewer";
  kvxtest::TempDir tmp;
  const fs::path zip = tmp.path() / "viewer.zip";
  kvxtest::ZipItem item;
  item.name = "eBinder Viewer.exe";
  item.data = readFile(viewer);
  item.external = (0100755u << 16) | 0x20;
  item.versionMadeBy = (3u << 8) | 20;  // made on Unix: keeps the program runnable
  kvxtest::ZipItem readme{"doc/readme.txt", "viewer", kvxtest::dosDateTime(2013, 4, 11, 9, 0, 0)};
  std::vector<kvxtest::ZipItem> items{item, readme};
  if (!mark.empty()) items.push_back(kvxtest::ZipItem{"which.txt", mark});
  kvxtest::writeZip(zip.string(), items);
  return readFile(zip);
}

struct ViewerStart {
  std::string argument;  // the single argument
  std::string cwd;
  std::string first, second;  // copies of the hand-off files
};

class AppRoadTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    records = dir.path() / "records";
    fs::create_directories(records);
    recordEnv = std::make_unique<kvxtest::ScopedEnv>("KVX_VIEWER_RECORD", records.string());
    server = std::make_unique<kvxtest::TestHttpServer>(
        [this](const std::string& path) { return catalogue.handle(path); });
    SetServerIp(L"127.0.0.1");
    TheClientConfig().port = static_cast<uint16_t>(server->port());
  }
  void TearDown() override {
    server->stop();
    ClientFixture::TearDown();
  }

  std::vector<ViewerStart> viewerStarts() {
    std::vector<ViewerStart> v;
    for (const auto& e : fs::directory_iterator(records)) {
      if (e.path().extension() != ".txt") continue;
      ViewerStart s;
      std::istringstream in(readFile(e.path()));
      std::string line;
      while (std::getline(in, line)) {
        if (line.rfind("arg\t", 0) == 0) s.argument = line.substr(4);
        if (line.rfind("cwd\t", 0) == 0) s.cwd = line.substr(4);
      }
      const std::string stem = e.path().stem().string();
      s.first = readFile(records / (stem + "_1.xml"));
      s.second = readFile(records / (stem + "_2.xml"));
      v.push_back(s);
    }
    return v;
  }

  void runRequestThread(AppTaskPool& pool) {
    ASSERT_EQ(pool.StartRequestThread(), 0);
    ASSERT_TRUE(waitFor([&] { return !pool.IsRequestRunning(); }));
  }

  void writeAssigned(const std::string& isShowAttribute) {
    writeFile(dir.path() / "KVXAssign" / "AssignApp.xml",
              "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Apps" + isShowAttribute +
                  ">\n<Item Path=\"\\Tools\" Icon=\"\\a.ico\" name=\"tool\" Link=\"\\start.exe\" />\n</Apps>\n");
    writeFile(dir.path() / "KVXAssign" / "Tools" / "a.ico", "ASSIGNED-ICON");
  }

  CatalogueServer catalogue;
  std::unique_ptr<kvxtest::TestHttpServer> server;
  fs::path records;
  std::unique_ptr<kvxtest::ScopedEnv> recordEnv;
};

const char* kListReply =
    "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Apps>\n"
    "<App appId=\"A1\" name=\"NAME1\" extra=\"keep\" />\n"
    "<App appId=\"A1\" name=\"repeated\" />\n"
    "<App appId=\"A2\" />\n"
    "<App appId=\"A3\" name=\"no viewer\" />\n"
    "<App appId=\"..\\evil\" name=\"evil\" />\n"
    "<App appId=\"A5\" name=\"same package\" />\n"
    "</Apps>\n";

const char* kViewerReply = "<Viewer version=\"1.0\" name=\"Viewer\" path=\"viewer.zip\" />";

TEST_F(AppRoadTest, ListLoadsThenTheViewerStartsWithBothHandOffFiles) {
  std::string list = kListReply;
  list.replace(list.find("NAME1"), 5, pb::wideToGbk(L"齿轮库"));
  catalogue.listReply = list;
  catalogue.viewerReplies = {{"main_A1", kViewerReply}, {"main_A5", kViewerReply}};
  catalogue.package = viewerPackage();
  writeAssigned(" IsShow=\"1\"");

  AppTaskPool pool;
  runRequestThread(pool);
  EXPECT_EQ(catalogue.badRequests.load(), 0);

  // One record per usable application, then the assigned application.
  const auto entries = window.entries();
  ASSERT_EQ(entries.size(), 3u);
  const AppEntry& a1 = entries[0];
  EXPECT_EQ(a1.appId, L"A1");
  EXPECT_EQ(a1.name, L"齿轮库");
  EXPECT_EQ(a1.iconFile, L"A1.ico");
  EXPECT_EQ(a1.mainId, L"main_A1");
  EXPECT_EQ(a1.viewerName, L"Viewer");
  EXPECT_EQ(a1.viewerPath, L"viewer.zip");
  EXPECT_EQ(a1.viewerVersion, L"1.0");
  EXPECT_EQ(a1.link, L"");
  EXPECT_EQ(entries[1].appId, L"A5");
  const AppEntry& tool = entries[2];
  EXPECT_EQ(tool.name, L"tool");
  EXPECT_EQ(tool.iconFile, L"a.ico");
  EXPECT_EQ(tool.link, win(dir.path()) + L"\\KVXAssign\\Tools\\start.exe");
  EXPECT_EQ(readFile(dir.path() / "appIcon" / "a.ico"), "ASSIGNED-ICON");
  EXPECT_EQ(window.count(WM_CLIENT_APPITEM), 3u);  // and no failure message

  EXPECT_EQ(readFile(dir.path() / "appIcon" / "A1.ico"), "ICON-A1");
  EXPECT_TRUE(fs::exists(dir.path() / "Cache" / "appInfo" / "appinfo_A1.xml"));
  EXPECT_FALSE(fs::exists(dir.path() / "evil.ico"));

  // The cached list: the reply as received, processed elements marked.
  TiXmlDocument cached;
  ASSERT_TRUE(cached.LoadFile((dir.path() / "appInfo.xml").c_str(), TIXML_ENCODING_LEGACY));
  std::vector<const TiXmlElement*> apps;
  for (auto* e = cached.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
    apps.push_back(e);
  ASSERT_EQ(apps.size(), 6u);
  auto attr = [](const TiXmlElement* e, const char* n) {
    const char* v = e->Attribute(n);
    return v ? std::string(v) : std::string("<none>");
  };
  EXPECT_EQ(attr(apps[0], "eBinderName"), "Viewer");
  EXPECT_EQ(attr(apps[0], "eBinderVersion"), "1.0");
  EXPECT_EQ(attr(apps[0], "extra"), "keep");
  EXPECT_EQ(attr(apps[0], "name"), pb::wideToGbk(L"齿轮库"));
  EXPECT_EQ(attr(apps[1], "eBinderName"), "<none>");  // repeated id
  EXPECT_EQ(attr(apps[2], "eBinderName"), "<none>");  // no name
  EXPECT_EQ(attr(apps[3], "eBinderName"), "");        // no viewer information
  EXPECT_EQ(attr(apps[3], "eBinderVersion"), "");
  EXPECT_EQ(attr(apps[4], "eBinderName"), "<none>");  // id that is no single path component
  EXPECT_EQ(attr(apps[5], "eBinderName"), "Viewer");

  // Two applications of the same package opened together: one download.
  ASSERT_EQ(pool.StartWorkers(2), 0);
  ASSERT_EQ(pool.QueueOpen(entries[0]), 0);
  ASSERT_EQ(pool.QueueOpen(entries[1]), 0);
  ASSERT_TRUE(waitFor([&] { return viewerStarts().size() == 2; }));
  EXPECT_EQ(catalogue.packageRequests.load(), 1);
  const fs::path packageFolder = dir.path() / "program" / "Viewer@1.0";
  EXPECT_TRUE(fs::exists(packageFolder / "eBinder Viewer.exe"));
  EXPECT_EQ(readFile(packageFolder / "doc" / "readme.txt"), "viewer");
  EXPECT_FALSE(fs::exists(packageFolder / "viewer.zip"));  // deleted after unpacking
  EXPECT_GE(window.count(WM_CLIENT_DOWNLOADBEGIN), 1u);
  EXPECT_TRUE(waitFor([&] {
    return window.count(WM_CLIENT_DOWNLOADBEGIN) == window.count(WM_CLIENT_DOWNLOADEND);
  }));

  const std::string handOff = pb::wideToUtf8(win(dir.path()) + L"\\Cache\\eBinderXml\\");
  ViewerStart start;
  for (const auto& s : viewerStarts())
    if (s.argument.find("A1_1.xml") != std::string::npos) start = s;
  EXPECT_EQ(start.argument, handOff + "A1_1.xml###" + handOff + "A1_2.xml");
  EXPECT_EQ(start.cwd, packageFolder.string());

  // First hand-off file: the declaration and App with its attributes in order.
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"GB2312\" standalone=\"yes\" ?>";
  EXPECT_EQ(start.first.rfind(declaration, 0), 0u);
  TiXmlDocument first;
  first.Parse(start.first.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  ASSERT_FALSE(first.Error());
  const TiXmlElement* app = first.RootElement();
  ASSERT_STREQ(app->Value(), "App");
  std::vector<std::pair<std::string, std::string>> attributes;
  for (auto* a = app->FirstAttribute(); a; a = a->Next()) attributes.emplace_back(a->Name(), a->Value());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"appId", "A1"}, {"appName", pb::wideToGbk(L"齿轮库")}, {"dataServerAddr", "127.0.0.1"},
      {"port", std::to_string(server->port())}, {"dataPath", "main_A1"},
      {"programName", "Viewer"}, {"programVersion", "1.0"}, {"installTypeId", "0"},
      {"appType", "0"}, {"programPath", ""}, {"mainProg", ""}, {"publishTime", ""},
      {"author", ""}, {"userId", ""}};
  EXPECT_EQ(attributes, expected);
  EXPECT_EQ(app->FirstChild(), nullptr);

  // Second hand-off file.
  EXPECT_EQ(start.second.rfind(declaration, 0), 0u);
  TiXmlDocument second;
  second.Parse(start.second.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  ASSERT_FALSE(second.Error());
  const TiXmlElement* conf = second.RootElement();
  ASSERT_STREQ(conf->Value(), "ProgramConf");
  EXPECT_STREQ(conf->Attribute("name"), "");
  EXPECT_STREQ(conf->Attribute("linkAddr"), "");
  std::vector<std::pair<std::string, std::string>> children;
  for (auto* e = conf->FirstChildElement(); e; e = e->NextSiblingElement())
    children.emplace_back(e->Value(), e->GetText() ? e->GetText() : "");
  ASSERT_EQ(children.size(), 11u);
  const char* names[] = {"AdvURLs", "AdvSetup", "Icon", "LocalIp", "LocalMAC", "userId",
                         "SvcAddr", "SvcPort", "appId", "applyFlag", "applyUrl"};
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(children[i].first, names[i]);
  EXPECT_EQ(children[0].second, "");
  EXPECT_STREQ(conf->FirstChildElement("AdvURLs")->Attribute("timeInterval"), "4");
  EXPECT_STREQ(conf->FirstChildElement("AdvURLs")->Attribute("advFlag"), "0");
  EXPECT_EQ(children[2].second, pb::wideToGbk(win(dir.path()) + L"\\appIcon\\A1.ico"));
  EXPECT_EQ(children[3].second, pb::wideToGbk(GetLocalIp()));
  EXPECT_EQ(children[4].second, pb::wideToGbk(GetLocalMac()));
  EXPECT_EQ(children[6].second, "127.0.0.1");
  EXPECT_EQ(children[7].second, std::to_string(server->port()));
  EXPECT_EQ(children[8].second, "A1");
  EXPECT_EQ(children[9].second, "0");
  EXPECT_EQ(children[10].second, "");

  // A second open reuses the unpacked package.
  ASSERT_EQ(pool.QueueOpen(entries[0]), 0);
  ASSERT_TRUE(waitFor([&] { return viewerStarts().size() == 3; }));
  EXPECT_EQ(catalogue.packageRequests.load(), 1);

  // Values are escaped in the hand-off files, so any name is handed over.
  AppEntry odd = entries[0];
  odd.appId = L"A9";
  odd.name = L"a\"b<c>&d'e";
  ASSERT_EQ(LaunchViewer(odd), 0);
  ASSERT_TRUE(waitFor([&] { return viewerStarts().size() == 4; }));
  TiXmlDocument oddDoc;
  ASSERT_TRUE(oddDoc.LoadFile((dir.path() / "Cache" / "eBinderXml" / "A9_1.xml").c_str(),
                              TIXML_ENCODING_LEGACY));
  EXPECT_STREQ(oddDoc.RootElement()->Attribute("appName"), "a\"b<c>&d'e");

  // An id that is no single path component writes nothing and starts nothing.
  odd.appId = L"..\\..\\x";
  EXPECT_EQ(LaunchViewer(odd), -1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(viewerStarts().size(), 4u);
  // Hand-off files that cannot be written are left out; the viewer starts anyway.
  fs::remove_all(dir.path() / "Cache" / "eBinderXml");
  odd.appId = L"A10";
  EXPECT_EQ(LaunchViewer(odd), 0);
  ASSERT_TRUE(waitFor([&] { return viewerStarts().size() == 5; }));
  EXPECT_FALSE(fs::exists(dir.path() / "Cache" / "eBinderXml" / "A10_1.xml"));
  bool startedWithA10 = false;
  for (const auto& s : viewerStarts())
    if (s.argument == handOff + "A10_1.xml###" + handOff + "A10_2.xml") startedWithA10 = true;
  EXPECT_TRUE(startedWithA10);
}

TEST_F(AppRoadTest, FailedListPostsAssignedAppsThenAsksForTheCachedList) {
  catalogue.listStatus = 500;
  writeAssigned("");
  writeFile(dir.path() / "appInfo.xml",
            "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Apps>\n"
            "<App appId=\"C1\" name=\"cached\" eBinderName=\"Viewer\" eBinderVersion=\"2.0\" />\n"
            "<App appId=\"C2\" name=\"incomplete\" />\n</Apps>\n");
  AppTaskPool pool;
  runRequestThread(pool);
  auto posted = window.posted();
  ASSERT_EQ(posted.size(), 2u);
  ASSERT_TRUE(posted[0].entry);
  EXPECT_EQ(posted[0].entry->name, L"tool");
  EXPECT_EQ(posted[1].message, WM_CLIENT_APPITEM);
  EXPECT_EQ(posted[1].wparam, -1);
  EXPECT_FALSE(posted[1].entry);

  // What the window then does on the UI thread.
  ASSERT_EQ(LoadCachedAppList(), 0);
  const auto entries = window.entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].appId, L"C1");
  EXPECT_EQ(entries[1].iconFile, L"C1.ico");
  EXPECT_EQ(entries[1].viewerName, L"Viewer");
  EXPECT_EQ(entries[1].viewerVersion, L"2.0");
  EXPECT_FALSE(entries[1].CanOpen());      // no viewer path: refused at a click
  EXPECT_EQ(entries[2].appId, L"");        // lacks attributes: an empty row
  EXPECT_EQ(entries[2].name, L"");

  fs::remove(dir.path() / "appInfo.xml");
  EXPECT_EQ(LoadCachedAppList(), -1);
}

TEST_F(AppRoadTest, HiddenAssignedAppsAndAnUnreadableReply) {
  catalogue.listReply = "this is no XML <";
  writeAssigned(" IsShow=\"0\"");
  AppTaskPool pool;
  runRequestThread(pool);
  auto posted = window.posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wparam, -1);
  EXPECT_FALSE(fs::exists(dir.path() / "appInfo.xml"));
}

TEST_F(AppRoadTest, ThreeFailedDownloadsShowTheNoticeAndStartNothing) {
  catalogue.packageStatus = 500;
  AppTaskPool pool;
  AppEntry entry;
  entry.appId = L"A1";
  entry.viewerName = L"Viewer";
  entry.viewerPath = L"viewer.zip";
  entry.viewerVersion = L"1.0";
  EXPECT_EQ(OpenApp(pool, entry), 0);
  EXPECT_EQ(catalogue.packageRequests.load(), 3);
  const auto shown = noticesShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].second, L"关联程序——产品目录阅读器下载失败");
  EXPECT_EQ(window.count(WM_CLIENT_DOWNLOADBEGIN), 1u);
  EXPECT_EQ(window.count(WM_CLIENT_DOWNLOADEND), 1u);
  EXPECT_FALSE(pool.IsDownloading(L"viewer.zip"));
  EXPECT_TRUE(viewerStarts().empty());

  // A package path with folder parts is refused before anything is fetched.
  entry.viewerPath = L"..\\..\\viewer.zip";
  EXPECT_EQ(OpenApp(pool, entry), 0);
  EXPECT_EQ(catalogue.packageRequests.load(), 3);
  EXPECT_EQ(noticesShown().size(), 2u);
}

TEST_F(AppRoadTest, StoppingThePoolCancelsARunningDownload) {
  catalogue.package = std::string(4 << 20, 'p');
  catalogue.slowPiece = 1024;  // about 80 seconds for the whole package
  AppEntry entry;
  entry.appId = L"A1";
  entry.viewerName = L"Viewer";
  entry.viewerPath = L"viewer.zip";
  entry.viewerVersion = L"1.0";
  const fs::path packageFolder = dir.path() / "program" / "Viewer@1.0";
  // The package arrives in a temporary file beside "viewer.zip".
  auto received = [&] {
    std::error_code ec;
    uintmax_t size = 0;
    for (const auto& e : fs::directory_iterator(packageFolder, ec))
      if (e.path().filename().string().rfind("viewer.zip", 0) == 0) size = e.file_size(ec);
    return size;
  };
  auto pool = std::make_unique<AppTaskPool>();
  ASSERT_EQ(pool->StartWorkers(1), 0);
  ASSERT_EQ(pool->QueueOpen(entry), 0);
  ASSERT_TRUE(waitFor([&] { return received() > 4096; }));
  const auto begin = std::chrono::steady_clock::now();
  pool.reset();  // stops the worker and waits for it
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
  EXPECT_TRUE(fs::is_empty(packageFolder));  // no partial package stays
  EXPECT_EQ(catalogue.packageRequests.load(), 1);  // no further attempt after the stop
  EXPECT_TRUE(noticesShown().empty());
  EXPECT_TRUE(viewerStarts().empty());
}

// A package that holds the viewer first and then an entry that fails makes
// its extraction fail: the viewer is not started, string 156 is shown as for
// a failed download, and no file of the package stays (neither the viewer
// written before the failure nor the broken entry).
TEST_F(AppRoadTest, APackageThatDoesNotUnpackWholeStartsNothingAndLeavesNothing) {
  const std::string viewerBytes = readFile(fs::canonical("/proc/self/exe").parent_path() / "ebinder_viewer");
  kvxtest::ZipItem viewer;
  viewer.name = "eBinder Viewer.exe";
  viewer.data = viewerBytes;
  viewer.external = (0100755u << 16) | 0x20;
  viewer.versionMadeBy = (3u << 8) | 20;
  auto zipOf = [&](const kvxtest::ZipItem& second) {
    kvxtest::TempDir tmp;
    const fs::path zip = tmp.path() / "p.zip";
    kvxtest::writeZip(zip.string(), {viewer, second});
    return readFile(zip);
  };
  kvxtest::ZipItem plain{"doc/readme.txt", std::string(64, 'r')};
  plain.method = 0;  // stored: its bytes can be found and changed
  struct Case {
    const char* what;
    std::string package;
  };
  std::vector<Case> cases;
  for (const char* name : {"../escape.txt", "/abs.txt", "C:/drive.txt", "doc/../../up.txt"}) {
    kvxtest::ZipItem bad = plain;
    bad.name = name;
    cases.push_back({name, zipOf(bad)});
  }
  {
    std::string bytes = zipOf(plain);
    bytes[bytes.rfind(std::string(64, 'r')) + 10] = 'X';  // the CRC no longer matches
    cases.push_back({"broken CRC", bytes});
  }
  {
    // Declares more than a package may unpack to.
    std::string bytes = zipOf(plain);
    const uint32_t declared = static_cast<uint32_t>(kMaxUnpackedLength + 1);
    for (const std::string& sig : {std::string("PK\x03\x04", 4), std::string("PK\x01\x02", 4)}) {
      const size_t offset = sig[2] == 3 ? 22 : 24;
      const size_t at = bytes.rfind(sig);
      for (int k = 0; k < 4; ++k) bytes[at + offset + k] = static_cast<char>(declared >> (8 * k));
    }
    cases.push_back({"oversize entry", bytes});
  }
  cases.push_back({"no zip at all", "this is no archive"});

  AppEntry entry;
  entry.appId = L"A1";
  entry.viewerName = L"Viewer";
  entry.viewerPath = L"viewer.zip";
  entry.viewerVersion = L"1.0";
  const fs::path viewerFolder = dir.path() / "program";
  size_t noticesBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    catalogue.package = c.package;
    AppTaskPool pool;
    EXPECT_EQ(OpenApp(pool, entry), 0);
    EXPECT_FALSE(pool.IsDownloading(L"viewer.zip"));
    const auto shown = noticesShown();
    ASSERT_EQ(shown.size(), noticesBefore + 1);
    EXPECT_EQ(shown.back().second, L"关联程序——产品目录阅读器下载失败");
    noticesBefore = shown.size();
    EXPECT_TRUE(fs::is_empty(viewerFolder));  // no package folder, no unpacking folder
    EXPECT_FALSE(fs::exists(dir.path() / "escape.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "up.txt"));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(viewerStarts().empty());

  // The same package whole: unpacked and started, nothing left beside it.
  catalogue.package = zipOf(plain);
  AppTaskPool pool;
  EXPECT_EQ(OpenApp(pool, entry), 0);
  ASSERT_TRUE(waitFor([&] { return viewerStarts().size() == 1; }));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(viewerFolder)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"Viewer@1.0"});
  EXPECT_EQ(readFile(viewerFolder / "Viewer@1.0" / "doc" / "readme.txt"), std::string(64, 'r'));
  EXPECT_FALSE(fs::exists(viewerFolder / "Viewer@1.0" / "viewer.zip"));
}

// Unpacking a package works in a folder that no package folder can be named
// like: viewers installed under names that look like another package's side
// folders stay whole whether that package unpacks or fails. So does a folder
// of the plain name + version form of earlier versions, which is not used (it
// may hold another package whose name and version join alike).
TEST_F(AppRoadTest, UnpackingLeavesViewersInstalledUnderLookAlikeNamesAlone) {
  const fs::path viewerFolder = dir.path() / "program";
  const std::vector<std::string> installed = {"~Viewer1.0.unpack", "Viewer1.0.unpack", "~Viewer1.0",
                                              ".Viewer1.0.unpack", "Viewer1.0~", "Viewer1.0.bak",
                                              "Viewer1.0"};
  for (const std::string& name : installed) {
    writeFile(viewerFolder / name / "eBinder Viewer.exe", "installed " + name);
    writeFile(viewerFolder / name / "data" / "part.dat", "data of " + name);
  }
  auto expectInstalledWhole = [&] {
    for (const std::string& name : installed) {
      SCOPED_TRACE(name);
      EXPECT_EQ(readFile(viewerFolder / name / "eBinder Viewer.exe"), "installed " + name);
      EXPECT_EQ(readFile(viewerFolder / name / "data" / "part.dat"), "data of " + name);
    }
    const fs::path unpacking = dir.path() / "Cache" / "unpack";
    EXPECT_TRUE(!fs::exists(unpacking) || fs::is_empty(unpacking));
  };
  AppEntry entry;
  entry.appId = L"A1";
  entry.viewerName = L"Viewer";
  entry.viewerPath = L"viewer.zip";
  entry.viewerVersion = L"1.0";

  catalogue.package = "this is no archive";
  {
    AppTaskPool pool;
    EXPECT_EQ(OpenApp(pool, entry), 0);
  }
  ASSERT_EQ(noticesShown().size(), 1u);
  expectInstalledWhole();
  EXPECT_FALSE(fs::exists(viewerFolder / "Viewer@1.0"));

  catalogue.package = viewerPackage();
  {
    AppTaskPool pool;
    EXPECT_EQ(OpenApp(pool, entry), 0);
  }
  ASSERT_TRUE(waitFor([&] { return viewerStarts().size() == 1; }));
  expectInstalledWhole();
  EXPECT_EQ(readFile(viewerFolder / "Viewer@1.0" / "doc" / "readme.txt"), "viewer");
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(viewerFolder)) left.insert(e.path().filename().string());
  std::set<std::string> expected(installed.begin(), installed.end());
  expected.insert("Viewer@1.0");
  EXPECT_EQ(left, expected);
}

// Two applications whose viewers would share one package folder, the second
// clicked while the first one's package is still arriving (the server holds
// it back): the same viewer under another package path, the same package
// opened by two partdesks (two pools, each with its own downloads), and a
// name and version whose plain concatenation is another pair's. One worker
// at a time downloads and unpacks into a folder, and the other one then
// starts the viewer installed there; different packages get folders of
// their own. Each viewer starts from a folder that holds its package whole
// and nothing of another.
TEST_F(AppRoadTest, ViewersThatWouldShareAPackageFolderNeverUnpackOverEachOther) {
  auto entryOf = [](const wchar_t* id, const wchar_t* name, const wchar_t* version, const wchar_t* path) {
    AppEntry e;
    e.appId = id;
    e.viewerName = name;
    e.viewerVersion = version;
    e.viewerPath = path;
    return e;
  };
  struct Case {
    const char* what;
    AppEntry first, second;
    bool twoPools;
    std::map<std::string, int> requests;  // package downloads, by path
    const char* firstFolder;
    const char* secondFolder;
    const char* secondMark;  // the package the second viewer starts from
    bool otherRuntimeFolder = false;  // the second partdesk has a runtime folder of its own
  };
  const Case cases[] = {
      {"same viewer, another package path", entryOf(L"A1", L"Viewer", L"1.0", L"a.zip"),
       entryOf(L"A2", L"Viewer", L"1.0", L"b.zip"), false, {{"a.zip", 1}}, "Viewer@1.0", "Viewer@1.0", "A"},
      {"same package, two partdesks", entryOf(L"A1", L"Viewer", L"1.0", L"a.zip"),
       entryOf(L"A2", L"Viewer", L"1.0", L"a.zip"), true, {{"a.zip", 1}}, "Viewer@1.0", "Viewer@1.0", "A"},
      {"same package, two partdesks with different runtime folders", entryOf(L"A1", L"Viewer", L"1.0", L"a.zip"),
       entryOf(L"A2", L"Viewer", L"1.0", L"a.zip"), true, {{"a.zip", 1}}, "Viewer@1.0", "Viewer@1.0", "A", true},
      {"V + 10 and V1 + 0", entryOf(L"A1", L"V", L"10", L"a.zip"), entryOf(L"A2", L"V1", L"0", L"b.zip"), false,
       {{"a.zip", 1}, {"b.zip", 1}}, "V@10", "V1@0", "B"},
  };
  catalogue.fileReplies = {{"/downloadclientprog/a.zip", HttpReply::ok(viewerPackage("A"))},
                           {"/downloadclientprog/b.zip", HttpReply::ok(viewerPackage("B"))}};
  // Holds the first request of a.zip back until it is opened; the requests
  // of packages, counted by path.
  struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    std::map<std::string, int> requests;
    void openUp() {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
      cv.notify_all();
    }
    std::map<std::string, int> seen() {
      std::lock_guard<std::mutex> lock(mutex);
      return requests;
    }
  };
  const auto gate = std::make_shared<Gate>();
  catalogue.beforeReply = [gate](const std::string& path) {
    const std::string prefix = "/downloadclientprog/";
    if (path.rfind(prefix, 0) != 0) return;
    std::unique_lock<std::mutex> lock(gate->mutex);
    if (++gate->requests[path.substr(prefix.size())] == 1 && path == prefix + "a.zip")
      gate->cv.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
  };
  struct OpenAtExit {
    std::shared_ptr<Gate> gate;
    ~OpenAtExit() { gate->openUp(); }
  } openAtExit{gate};

  // The files below a folder, by their paths inside it.
  auto filesIn = [](const fs::path& folder) {
    std::set<std::string> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
      if (!e.is_directory()) files.insert(fs::relative(e.path(), folder).string());
    return files;
  };
  const std::set<std::string> packageFiles = {"eBinder Viewer.exe", "doc/readme.txt", "which.txt"};
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path program = dir.path() / ("p" + std::to_string(++number));
    fs::create_directories(program);
    SetProgramFolder(win(program) + L"\\");
    MakeClientFolders();
    fs::remove_all(records);
    fs::create_directories(records);
    {
      std::lock_guard<std::mutex> lock(gate->mutex);
      gate->open = false;
      gate->requests.clear();
    }
    const size_t begins = window.count(WM_CLIENT_DOWNLOADBEGIN);
    struct RuntimeFolderBack {
      ~RuntimeFolderBack() { platform::base::setFolderOverride("KVX_RUNTIME_DIR", ""); }
    } runtimeFolderBack;
    {
      AppTaskPool firstPool, otherPool;
      AppTaskPool& secondPool = c.twoPools ? otherPool : firstPool;
      ASSERT_EQ(firstPool.StartWorkers(c.twoPools ? 1 : 2), 0);
      ASSERT_EQ(otherPool.StartWorkers(c.twoPools ? 1 : 0), 0);
      ASSERT_EQ(firstPool.QueueOpen(c.first), 0);
      ASSERT_TRUE(waitFor([&] { return gate->seen().count("a.zip") != 0; }));
      // The second click while the first package is held back (from a
      // partdesk of another runtime folder: one user with and one without
      // XDG_RUNTIME_DIR).
      if (c.otherRuntimeFolder) {
        fs::create_directories(dir.path() / "other-run");
        fs::permissions(dir.path() / "other-run", fs::perms::owner_all, fs::perm_options::replace);
        platform::base::setFolderOverride("KVX_RUNTIME_DIR", (dir.path() / "other-run").string());
      }
      ASSERT_EQ(secondPool.QueueOpen(c.second), 0);
      ASSERT_TRUE(waitFor([&] { return window.count(WM_CLIENT_DOWNLOADBEGIN) == begins + 2; }));
      gate->openUp();
      ASSERT_TRUE(waitFor([&] { return viewerStarts().size() == 2; }));
      ASSERT_TRUE(waitFor([&] {
        return window.count(WM_CLIENT_DOWNLOADBEGIN) == window.count(WM_CLIENT_DOWNLOADEND);
      }));
    }
    EXPECT_EQ(gate->seen(), c.requests);
    EXPECT_TRUE(noticesShown().empty());
    std::map<std::string, std::string> folderOf;  // application id -> working folder
    for (const ViewerStart& s : viewerStarts())
      folderOf[s.argument.find("A1_1.xml") != std::string::npos ? "A1" : "A2"] = s.cwd;
    const fs::path viewers = program / "program";
    EXPECT_EQ(folderOf["A1"], (viewers / c.firstFolder).string());
    EXPECT_EQ(folderOf["A2"], (viewers / c.secondFolder).string());
    EXPECT_EQ(readFile(viewers / c.firstFolder / "which.txt"), "A");
    EXPECT_EQ(readFile(viewers / c.secondFolder / "which.txt"), c.secondMark);
    EXPECT_EQ(filesIn(viewers / c.firstFolder), packageFiles);
    EXPECT_EQ(filesIn(viewers / c.secondFolder), packageFiles);
    EXPECT_TRUE(fs::is_empty(program / "Cache" / "unpack"));
  }
}

// The cached list is read back as carefully as a fresh reply: an id that is
// no single path component never names an icon, and a list longer than a
// reply may be is refused.
TEST_F(AppRoadTest, TheCachedListIsCheckedLikeAFreshReply) {
  auto cache = [&](const std::string& apps) {
    writeFile(dir.path() / "appInfo.xml",
              "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Apps>\n" + apps + "</Apps>\n");
  };
  auto app = [](const std::string& id) {
    return "<App appId=\"" + id + "\" name=\"n\" eBinderName=\"Viewer\" eBinderVersion=\"1\" />\n";
  };
  std::string apps = app("C1");
  for (const char* bad : {"..", "..\\..\\outside", "/etc/x", "C:\\x", "a/b", "x\\..\\..\\y", ""}) apps += app(bad);
  apps += app("C2");
  cache(apps);
  ASSERT_EQ(LoadCachedAppList(), 0);
  auto entries = window.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].iconFile, L"C1.ico");
  EXPECT_EQ(entries[1].iconFile, L"C2.ico");

  std::string many;
  for (int i = 0; i <= kMaxAppCount; ++i) many += app("M" + std::to_string(i));
  cache(many);
  EXPECT_EQ(LoadCachedAppList(), -1);
  EXPECT_EQ(window.entries().size(), 2u);  // nothing more posted
}

// A description file or icon that could not be fetched whole (cut off, not
// found, larger than such a file may be) leaves the older copy as it was,
// and the older description is read.
TEST_F(AppRoadTest, AFailedDownloadKeepsTheOlderCopy) {
  catalogue.listReply =
      "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Apps><App appId=\"A1\" name=\"one\" /></Apps>\n";
  catalogue.viewerReplies = {{"main_old", kViewerReply}};
  const fs::path info = dir.path() / "Cache" / "appInfo" / "appinfo_A1.xml";
  const fs::path icon = dir.path() / "appIcon" / "A1.ico";
  const std::string olderInfo = "<AppInfo><MainID>main_old</MainID></AppInfo>";
  HttpReply cut = HttpReply::ok("<AppInfo><MainID>main_new</MainID></AppInfo>");
  cut.cutAfter = 6;
  HttpReply oversize = HttpReply::ok(std::string(size_t(kMaxAppFileLength) + 1, 'o'));
  struct Case {
    const char* what;
    HttpReply reply;
  };
  for (const Case& c : {Case{"cut", cut}, Case{"not found", HttpReply::withStatus(404)},
                        Case{"oversize", oversize}}) {
    SCOPED_TRACE(c.what);
    writeFile(info, olderInfo);
    writeFile(icon, "OLD-ICON");
    catalogue.fileReplies = {{"/A1/xml/appInfo.xml", c.reply}, {"/A1/icon/A1.ico", c.reply}};
    const size_t before = window.entries().size();
    AppTaskPool pool;
    runRequestThread(pool);
    EXPECT_EQ(readFile(info), olderInfo);
    EXPECT_EQ(readFile(icon), "OLD-ICON");
    const auto entries = window.entries();
    ASSERT_EQ(entries.size(), before + 1);
    EXPECT_EQ(entries.back().mainId, L"main_old");
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path() / "appIcon")) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);  // no partial file beside the icon
  }
}

// A list of more applications than a catalogue holds is refused as a whole,
// like an unreadable reply: nothing is fetched for it, nothing is saved, and
// the window is asked to load the cached list.
TEST_F(AppRoadTest, AListOfTooManyApplicationsIsRefused) {
  std::vector<std::string> traced;
  std::mutex traceMutex;
  pb::setTraceSink([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(traceMutex);
    traced.push_back(line);
  });
  std::string list = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Apps>\n";
  for (int i = 0; i <= kMaxAppCount; ++i)
    list += "<App appId=\"A" + std::to_string(i) + "\" name=\"n\" />\n";
  catalogue.listReply = list + "</Apps>\n";
  AppTaskPool pool;
  runRequestThread(pool);
  pb::setTraceSink(nullptr);
  auto posted = window.posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wparam, -1);
  EXPECT_EQ(server->paths().size(), 1u);  // the list request only
  EXPECT_FALSE(fs::exists(dir.path() / "appInfo.xml"));
  bool refusalTraced = false;
  for (const auto& line : traced) refusalTraced |= line.find("more than 1000 applications") != std::string::npos;
  EXPECT_TRUE(refusalTraced);
}

// Stopping the pool (the window closing) cancels the list request while a
// server drips its reply. The clock runs ten times slower, so neither the
// receive limit nor the overall deadline can end the request while the test
// runs: only the stop can.
TEST_F(AppRoadTest, StoppingThePoolCancelsADrippingListRequest) {
  pb::setClockScale(10);
  catalogue.listReply = std::string(100000, ' ');
  catalogue.shapeList = [](HttpReply& r) {
    r.slowPiece = 1;
    r.slowDelayMs = 50;
  };
  auto pool = std::make_unique<AppTaskPool>();
  ASSERT_EQ(pool->StartRequestThread(), 0);
  ASSERT_TRUE(waitFor([&] { return catalogue.listRequests.load() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pool.reset();  // returns once the request thread has left
  pb::setClockScale(1);
  EXPECT_TRUE(window.entries().empty());
}

}  // namespace
