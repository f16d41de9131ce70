/*
 * Fetches the application catalogue from the configured server, builds AppEntry records and hands
 * each one to PostAppEntry. The request helpers wrap an XML envelope in GBK text and send it
 * through a RequestClient bound to GetServerIp and the configured port. A signalled stop_token
 * cancels the request in flight. ParseAppList walks the reply's child elements and, for each new
 * valid id, fetches appInfo.xml for its main id, asks that service for viewer information and
 * downloads the icon. It then writes the annotated reply to appInfo.xml in the program folder,
 * which LoadCachedAppList later reads back; LoadAssignedApps reads locally assigned applications
 * from AssignApp.xml.
 */
#include "client/partdesk/core/app_list.h"

#include <tinyxml.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "client/partdesk/core/client_config.h"
#include "client/partdesk/core/client_folders.h"
#include "client/partdesk/core/main_window_link.h"
#include "client/partdesk/core/xml_files.h"
#include "client/request/request_client.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/base/xml_file.h"

namespace pb = platform::base;

namespace {

// The declared gb2312 encoding matches the GBK conversion applied to every string sent or read
// here.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>";
constexpr int kServiceNumber = 4;

// The service number, the xml type and the operation number go into fixed places around `tail`, so
// envelope(2002, "") yields the declaration followed by a Request whose Data element has RequestId
// 2002 and an empty body.
std::string envelope(int operation, const char* tail) {
  return std::string(kDeclaration) + "<Request><SvcId>" + std::to_string(kServiceNumber) +
         "</SvcId><Type>xml</Type><Data RequestId\t\t\t\t  =\"" + std::to_string(operation) +
         "\">" + tail + "</Data></Request>";
}

// "http://%s:%d/%s/%s/%s" with the configured server.
std::string serverUrl(const std::wstring& a, const std::wstring& b, const std::wstring& c) {
  return "http://" + pb::wideToGbk(GetServerIp()) + ":" + std::to_string(TheClientConfig().port.load()) +
         "/" + pb::wideToGbk(a) + "/" + pb::wideToGbk(b) + "/" + pb::wideToGbk(c);
}

// Sends one document to `service` and decodes the GBK body into `reply` only when the result is 0
// and the body is not empty; otherwise `reply` keeps its old value. Returns the client's result
// code.
int requestText(const std::string& document, const std::string& service, std::wstring& reply,
                std::stop_token running) {
  RequestClient client(GetServerIp(), TheClientConfig().port.load());
  // Declared after `client`, so it is deregistered before `client` is destroyed; while it is
  // registered, a stop request cancels the request in flight.
  std::stop_callback cancelOnStop(running, [&client] { client.Cancel(); });
  char* buffer = nullptr;
  int length = 0;
  const int result = client.Request(document, buffer, length, service);
  if (result == 0 && length >= 1) {
    buffer[length] = 0;
    reply = pb::gbkToWide(std::string_view(buffer, static_cast<size_t>(length)));
  }
  // Runs on every path, including failures where `buffer` is still null, which free ignores.
  std::free(buffer);
  return result;
}

}  // namespace

std::string MakeAppListRequest() { return envelope(2000, "<App appId=\"0\" />"); }
std::string MakeViewerInfoRequest() { return envelope(2002, ""); }

int RequestAppList(std::wstring& reply, std::stop_token running) {
  return requestText(MakeAppListRequest(), kAppListService, reply, running);
}

// The viewer request goes to the service named by the entry's main id, converted to GBK, even when
// that id is empty.
int RequestViewerInfo(const std::wstring& service, std::wstring& reply, std::stop_token running) {
  return requestText(MakeViewerInfoRequest(), pb::wideToGbk(service), reply, running);
}

int DownloadToFile(const std::string& url, const std::string& filePath, std::stop_token running,
                   int64_t maxLength) {
  // Cancellation works as in requestText, and the callback is removed before `client` goes away.
  RequestClient client(GetServerIp(), TheClientConfig().port.load());
  std::stop_callback cancelOnStop(running, [&client] { client.Cancel(); });
  return client.Download(url, filePath, maxLength);
}

// Returns an empty string when `root` is null or when its first MainID child is not an element.
std::wstring ReadMainId(const TiXmlElement* root) {
  if (!root) return L"";
  const TiXmlNode* node = root->FirstChild("MainID");
  const TiXmlElement* element = node ? node->ToElement() : nullptr;
  return element ? pb::gbkToWide(element->GetText()) : L"";
}

int FetchAppInfoFile(AppEntry& entry, std::stop_token running) {
  const ClientFolders folders = GetClientFolders();
  const std::string url = serverUrl(entry.appId, L"xml", L"appInfo.xml");
  const std::wstring path = folders.appInfo + L"\\appinfo_" + entry.appId + L".xml";
  // Whatever appinfo file is then on disk, fresh or from an earlier run, is read next; -1 comes
  // only when no file can be loaded.
  DownloadToFile(url, pb::wideToGbk(path), running);  // an older copy is read when this fails
  TiXmlDocument doc;
  if (!LoadXmlFile(doc, path)) return -1;
  // Stays empty when the file has no MainID.
  entry.mainId = ReadMainId(doc.FirstChildElement());
  return 0;
}

// Returns -1 only when the reply does not parse. An empty document or missing attributes return 0
// and leave the matching outputs unchanged.
int ReadViewerInfo(const std::wstring& reply, std::wstring& viewerVersion,
                   std::wstring& viewerName, std::wstring& viewerPath) {
  TiXmlDocument doc;
  const std::string text = pb::wideToGbk(reply);
  if (pb::parseXml(doc, text, TIXML_ENCODING_LEGACY) != pb::XmlStatus::Ok) return -1;
  const TiXmlElement* root = doc.FirstChildElement();
  if (!root) return 0;
  if (const char* v = root->Attribute("version")) viewerVersion = pb::gbkToWide(v);
  if (const char* v = root->Attribute("name")) viewerName = pb::gbkToWide(v);
  if (const char* v = root->Attribute("path")) viewerPath = pb::gbkToWide(v);
  return 0;
}

int DownloadAppIcon(const AppEntry& entry, std::stop_token running) {
  const ClientFolders folders = GetClientFolders();
  // The name <appId>.ico is used on both the server path and in the icon folder, which matches the
  // iconFile that ParseAppList sets.
  const std::wstring file = entry.appId + L".ico";
  return DownloadToFile(serverUrl(entry.appId, L"icon", file), pb::wideToGbk(folders.icon + file), running);
}

namespace {

// True when the root holds no more applications than a list may.
bool WithinAppCount(const TiXmlElement* root, const char* where) {
  // Stops at the first element beyond kMaxAppCount, so an oversized list is refused without
  // walking all of it; a null root counts as zero and passes.
  int count = 0;
  for (const TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e;
       e = e->NextSiblingElement()) {
    if (++count > kMaxAppCount) {
      pb::tracef("partdesk: %s refused, it lists more than %d applications", where, kMaxAppCount);
      return false;
    }
  }
  return true;
}

}  // namespace

// Returns -1 when the reply does not parse or is over the count limit, and then neither the icon
// folder nor the saved list is touched. Otherwise it returns 0, even when stopped part way.
int ParseAppList(const std::wstring& reply, AppTaskPool& pool, std::stop_token running) {
  (void)pool;
  TiXmlDocument doc;
  const std::string text = pb::wideToGbk(reply);
  if (pb::parseXml(doc, text, TIXML_ENCODING_LEGACY) != pb::XmlStatus::Ok) return -1;
  if (!WithinAppCount(doc.RootElement(), "the application list")) return -1;
  const ClientFolders folders = GetClientFolders();
  if (!pb::isFolder(folders.icon)) pb::createFolder(folders.icon);

  // Ids already taken from this reply; a repeated id is skipped.
  std::set<std::wstring> knownIds;
  TiXmlElement* root = doc.RootElement();
  for (TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e;
       e = e->NextSiblingElement()) {
    // On stop the loop ends early, but the partly annotated document is still saved below.
    if (running.stop_requested()) break;
    auto entry = std::make_unique<AppEntry>();
    const char* appId = e->Attribute("appId");
    const char* name = e->Attribute("name");
    // Such elements keep no eBinder attributes in the saved file.
    if (!appId || !name) continue;
    entry->appId = pb::gbkToWide(appId);
    entry->name = pb::gbkToWide(name);
    // The id names local files: only a single path component is accepted.
    if (!IsSinglePathComponent(entry->appId)) continue;
    entry->iconFile = entry->appId + L".ico";
    // Runs after the path check, so only valid ids are recorded; for ids a, b, a the third element
    // is skipped and saved as it came.
    if (!knownIds.insert(entry->appId).second) continue;

    FetchAppInfoFile(*entry, running);
    std::wstring viewerReply;
    if (RequestViewerInfo(entry->mainId, viewerReply, running) == 0 && !viewerReply.empty()) {
      try {
        // A throw skips the entry with no icon and no annotation. The return value is not used, so
        // after -1 the entry continues with empty viewer fields.
        ReadViewerInfo(viewerReply, entry->viewerVersion, entry->viewerName, entry->viewerPath);
      } catch (const std::exception&) {
        continue;
      }
      DownloadAppIcon(*entry, running);
      // Writing the viewer name and version into the reply lets LoadCachedAppList rebuild the
      // entry from the saved file without any request.
      e->SetAttribute("eBinderName", pb::wideToGbk(entry->viewerName).c_str());
      e->SetAttribute("eBinderVersion", pb::wideToGbk(entry->viewerVersion).c_str());
      // Only entries whose viewer request returned 0 with a non-empty reply reach here, and
      // ownership moves to PostAppEntry.
      PostAppEntry(std::move(entry));
    } else {
      // With empty attributes LoadCachedAppList still finds all four attributes and reads the row
      // back with empty viewer fields.
      e->SetAttribute("eBinderName", "");
      e->SetAttribute("eBinderVersion", "");
    }
  }
  const std::wstring listFile = folders.program + L"appInfo.xml";
  // The previous list is deleted before the save, whose result is not checked.
  pb::deleteFile(listFile);
  SaveXmlFile(doc, listFile);
  return 0;
}

int LoadCachedAppList() {
  TiXmlDocument doc;
  if (!LoadXmlFile(doc, GetClientFolders().program + L"appInfo.xml")) return -1;
  const TiXmlElement* root = doc.RootElement();
  if (!WithinAppCount(root, "the cached application list")) return -1;
  for (const TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e;
       e = e->NextSiblingElement()) {
    auto entry = std::make_unique<AppEntry>();
    const char* appId = e->Attribute("appId");
    const char* name = e->Attribute("name");
    const char* viewerName = e->Attribute("eBinderName");
    const char* viewerVersion = e->Attribute("eBinderVersion");
    // An element missing any of the four attributes is still posted below, as an entry with every
    // field empty.
    if (appId && name && viewerName && viewerVersion) {
      // The id names the row's icon file: the file may have been written by
      // an older client or by hand, so it is checked as a fresh reply is.
      if (!IsSinglePathComponent(pb::gbkToWide(appId))) continue;
      entry->appId = pb::gbkToWide(appId);
      entry->name = pb::gbkToWide(name);
      entry->iconFile = entry->appId + L".ico";
      entry->viewerName = pb::gbkToWide(viewerName);
      entry->viewerVersion = pb::gbkToWide(viewerVersion);
    }
    PostAppEntry(std::move(entry));
  }
  return 0;
}

int LoadAssignedApps() {
  const ClientFolders folders = GetClientFolders();
  const std::wstring folder = folders.assigned;
  TiXmlDocument doc;
  if (!LoadXmlFile(doc, folder + L"\\AssignApp.xml")) return -1;
  const TiXmlElement* root = doc.RootElement();
  if (!root) return 0;
  const char* isShow = root->Attribute("IsShow");
  // An IsShow of "0" hides every assigned application; a missing attribute or any other value
  // shows them.
  if (isShow && std::string(isShow) == "0") return 0;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    auto entry = std::make_unique<AppEntry>();
    const std::wstring base = folder + pb::gbkToWide(e->Attribute("Path"));
    const std::wstring icon = pb::gbkToWide(e->Attribute("Icon"));
    // Example: Icon "icons\sub\a.ico" is copied into the icon folder as "sub\a.ico" (after the
    // first backslash), while iconFile becomes "a.ico" (after the last). With a single backslash
    // the two names agree.
    const size_t first = icon.find(L'\\');
    const size_t last = icon.rfind(L'\\');
    const std::wstring copiedName = first == std::wstring::npos ? icon : icon.substr(first + 1);
    pb::copyFile(base + icon, folders.icon + copiedName, false);  // a failed copy is ignored
    entry->iconFile = last == std::wstring::npos ? icon : icon.substr(last + 1);
    entry->name = pb::gbkToWide(e->Attribute("name"));
    entry->link = base + pb::gbkToWide(e->Attribute("Link"));
    // When no main window is set, the entry is dropped, though its icon was already copied.
    if (IsMainWindowSet()) PostAppEntry(std::move(entry));
  }
  return 0;
}
