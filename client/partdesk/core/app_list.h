// The list of catalogue applications: asked from the server on the request
// thread, kept in the local file "appInfo.xml" in the program folder, and
// extended by the applications named in "KVXAssign\AssignApp.xml".
#pragma once
#include <cstdint>
#include <stop_token>
#include <string>

#include "client/partdesk/core/app_entry.h"

class AppTaskPool;

// Request-service documents of partdesk (service number 4).
std::string MakeAppListRequest();     // operation 2000
std::string MakeViewerInfoRequest();  // operation 2002
constexpr const char* kAppListService = "ebinder_server_list_show";

// Caps that no real catalogue reaches: a list of more applications is
// refused as a whole (like an unreadable reply, also when read back from the
// app list file), and a description file or an icon larger than this is not
// taken.
constexpr int kMaxAppCount = 1000;
constexpr int64_t kMaxAppFileLength = 1 << 20;

// A stop of `running` (the request thread's or a worker's flag) cancels the
// request or download under way in each of these.
int RequestAppList(std::wstring& reply, std::stop_token running = {});
// Posts one AppEntry per usable application of the reply and rewrites the
// app list file. 0, or -1 when the reply is no XML document or lists more
// than kMaxAppCount applications.
int ParseAppList(const std::wstring& reply, AppTaskPool& pool, std::stop_token running = {});
int FetchAppInfoFile(AppEntry& entry, std::stop_token running = {});
// Downloads through a client of the configured server, refusing a file
// larger than `maxLength`.
int DownloadToFile(const std::string& url, const std::string& filePath,
                   std::stop_token running = {},
                   int64_t maxLength = kMaxAppFileLength);
class TiXmlElement;
std::wstring ReadMainId(const TiXmlElement* root);
int RequestViewerInfo(const std::wstring& service, std::wstring& reply,
                      std::stop_token running = {});
int ReadViewerInfo(const std::wstring& reply, std::wstring& viewerVersion,
                   std::wstring& viewerName, std::wstring& viewerPath);
int DownloadAppIcon(const AppEntry& entry, std::stop_token running = {});
// Rebuilds the rows from the app list file, checked as a fresh reply is: an
// application whose id is no single path component is left out, and a list
// of more than kMaxAppCount applications is refused (-1).
int LoadCachedAppList();
int LoadAssignedApps();
