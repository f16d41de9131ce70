// The list of catalogue applications: asked from the server on the request
// thread, kept in the local file "appInfo.xml" in the program folder, and
// extended by the applications named in "KVXAssign\AssignApp.xml".
#pragma once
#include <stop_token>
#include <string>

#include "client/partdesk/core/app_entry.h"

class AppTaskPool;

// Request-service documents of partdesk (service number 4).
std::string MakeAppListRequest();     // operation 2000
std::string MakeViewerInfoRequest();  // operation 2002
constexpr const char* kAppListService = "ebinder_server_list_show";

int RequestAppList(std::wstring& reply);
// Posts one AppEntry per usable application of the reply and rewrites the
// app list file. 0, or -1 when the reply is no XML document.
int ParseAppList(const std::wstring& reply, AppTaskPool& pool, std::stop_token running = {});
int FetchAppInfoFile(AppEntry& entry);
// Downloads through a client of the configured server; a stop of `running`
// cancels the download.
int DownloadToFile(const std::string& url, const std::string& filePath,
                   std::stop_token running = {});
class TiXmlElement;
std::wstring ReadMainId(const TiXmlElement* root);
int RequestViewerInfo(const std::wstring& service, std::wstring& reply);
int ReadViewerInfo(const std::wstring& reply, std::wstring& viewerVersion,
                   std::wstring& viewerName, std::wstring& viewerPath);
int DownloadAppIcon(const AppEntry& entry);
int LoadCachedAppList();
int LoadAssignedApps();
