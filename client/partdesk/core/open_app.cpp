#include "client/partdesk/core/open_app.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netpacket/packet.h>
#include <arpa/inet.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "unzipper/unzipper.h"
#include "client/partdesk/core/app_list.h"
#include "client/partdesk/core/client_config.h"
#include "client/partdesk/core/client_folders.h"
#include "client/partdesk/core/main_window_link.h"
#include "client/partdesk/core/notices.h"
#include "client/partdesk/core/xml_files.h"
#include "platform/base/files.h"
#include "platform/base/lock.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace pb = platform::base;

namespace {

void addText(TiXmlElement* parent, const char* name, const std::wstring& value) {
  auto* element = new TiXmlElement(name);
  if (!value.empty()) element->LinkEndChild(new TiXmlText(pb::wideToGbk(value).c_str()));
  parent->LinkEndChild(element);
}

// The first hand-off file: which application to show and where its server is.
bool WriteFirstHandOff(const AppEntry& entry, const std::wstring& path) {
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "GB2312", "yes"));
  auto* app = new TiXmlElement("App");
  const std::wstring port = std::to_wstring(TheClientConfig().port.load());
  const std::pair<const char*, std::wstring> attributes[] = {
      {"appId", entry.appId},
      {"appName", entry.name},
      {"dataServerAddr", GetServerIp()},
      {"port", port},
      {"dataPath", entry.mainId},
      {"programName", entry.viewerName},
      {"programVersion", entry.viewerVersion},
      {"installTypeId", L"0"},
      {"appType", L"0"},
      {"programPath", L""},
      {"mainProg", L""},
      {"publishTime", L""},
      {"author", L""},
      {"userId", L""},
  };
  for (const auto& [name, value] : attributes) app->SetAttribute(name, pb::wideToGbk(value).c_str());
  doc.LinkEndChild(app);
  return SaveXmlFile(doc, path);
}

// The second hand-off file: the client machine and the server again.
bool WriteSecondHandOff(const AppEntry& entry, const std::wstring& path) {
  const std::wstring mac = GetLocalMac();
  const std::wstring ip = GetLocalIp();
  const ClientFolders folders = GetClientFolders();
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "GB2312", "yes"));
  auto* conf = new TiXmlElement("ProgramConf");
  conf->SetAttribute("name", "");
  conf->SetAttribute("linkAddr", "");
  auto* adv = new TiXmlElement("AdvURLs");
  adv->SetAttribute("timeInterval", "4");
  adv->SetAttribute("advFlag", "0");
  conf->LinkEndChild(adv);
  addText(conf, "AdvSetup", L"");
  addText(conf, "Icon", folders.icon + entry.iconFile);
  addText(conf, "LocalIp", ip);
  addText(conf, "LocalMAC", mac);
  addText(conf, "userId", L"");
  addText(conf, "SvcAddr", GetServerIp());
  addText(conf, "SvcPort", std::to_wstring(TheClientConfig().port.load()));
  addText(conf, "appId", entry.appId);
  addText(conf, "applyFlag", L"0");
  addText(conf, "applyUrl", L"");
  doc.LinkEndChild(conf);
  return SaveXmlFile(doc, path);
}

// Removes a folder with everything below it; links inside are removed, never
// followed.
void RemoveTree(const std::wstring& folder) {
  const std::string host = pb::toHostPath(folder);
  if (host.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(host, ec);
}

// Unpacks the downloaded package into a folder of its own in the unpacking
// folder and puts it in the package folder's place only when every entry was
// written: a package that fails anywhere (an entry that would leave the
// folder, a broken CRC, more than the caps allow) leaves no file of it behind,
// so no viewer is ever started from half a package. The package file is
// deleted either way. The unpacking folder lies outside the viewer folder, so
// clearing what an interrupted unpack left never touches another package.
// Runs under the package folder's lock, so no other unpack uses the same
// unpacking folder meanwhile.
bool UnpackPackage(const std::wstring& packageFile, const std::wstring& packageFolder) {
  const std::wstring unpackFolder = GetClientFolders().unpack;
  const std::wstring staging = unpackFolder + L"\\" + pb::fileNameOf(packageFolder);
  RemoveTree(staging);
  bool unpacked = false;
  {
    Unzipper unzipper(Unzipper::FolderRule::DrivePath);
    unzipper.SetLimits(kMaxUnpackedLength, kMaxPackageEntries);
    const std::string archive = pb::wideToGbk(packageFile);
    const std::string target = pb::wideToGbk(staging);
    unpacked = unzipper.Open(archive.c_str()) && unzipper.ExtractAll(target.c_str());
    unzipper.Close();
  }
  pb::deleteFile(packageFile);
  if (unpacked) {
    // The package folder held only the package file (its viewer was missing).
    RemoveTree(packageFolder);
    unpacked = pb::moveFile(staging, packageFolder);
  }
  if (!unpacked) {
    pb::tracef("partdesk: the viewer package %s could not be unpacked", pb::wideToGbk(packageFile).c_str());
    RemoveTree(staging);
    pb::removeFolder(packageFolder);  // when empty
  }
  return unpacked;
}

// '%' and '@' of a part of the package folder's name as "%25" and "%40":
// '@' then stands only between the name and the version.
std::wstring EscapeFolderNamePart(const std::wstring& part) {
  std::wstring escaped;
  for (wchar_t c : part) {
    if (c == L'%') escaped += L"%25";
    else if (c == L'@') escaped += L"%40";
    else escaped += c;
  }
  return escaped;
}

// Takes the package folder's lock, waiting while another worker or another
// partdesk of the install holds it. The lock is a file lock (LockFile) in
// the install's lock folder, beside the package and unpacking folders that
// it guards, so partdesks with different runtime folders take turns too; it
// is let go when its holder ends however it ends. What is at the lock's name
// and is no lock file of this user's (another user's lock file, a link) is
// refused, never waited on or followed: the package is not installed, and
// the trace says why. Held, or stopped, or failed with its cause.
pb::LockFile LockPackageFolder(const std::wstring& packageFolder, std::stop_token running) {
  const std::wstring locks = GetClientFolders().locks;
  pb::createFolderTree(locks);
  const std::string path = pb::toHostPath(locks + L"\\" + pb::fileNameOf(packageFolder));
  pb::LockFile lock(path, true, pb::LockFile::kUntilStopped, running, pb::NotOwnLockFile::Refuse);
  if (lock.state() == pb::LockFile::State::Failed)
    pb::tracef("partdesk: the package folder %s is not installed: %s", pb::wideToGbk(packageFolder).c_str(),
               lock.cause().c_str());
  return lock;
}

// What InstallPackage ended with.
enum class Install { Done, NothingToStart, PackageFileMissing };

// Downloads and unpacks the entry's package into its package folder under
// the folder's lock; the viewer is there when this gives Install::Done. A
// viewer that another worker or partdesk installed while this one waited for
// the lock is taken as it is. A failed download or unpack, or a lock that
// cannot be had, shows string 156.
Install InstallPackage(const AppEntry& entry, const std::wstring& packageFolder, std::stop_token running) {
  const pb::LockFile folderLock = LockPackageFolder(packageFolder, running);
  if (folderLock.state() == pb::LockFile::State::Failed) {
    ShowClientNotice(kNoticeInfo, IDS_VIEWER_DOWNLOAD_FAILED);
    return Install::NothingToStart;
  }
  if (!folderLock.held() || running.stop_requested()) return Install::NothingToStart;
  if (pb::fileExists(packageFolder + L"\\" + kViewerProgram)) return Install::Done;
  const std::string url = "http://" + pb::wideToGbk(GetServerIp()) + ":" +
                          std::to_string(TheClientConfig().port.load()) + "/downloadclientprog/" +
                          pb::wideToGbk(entry.viewerPath);
  const std::wstring packageFile = packageFolder + L"\\" + entry.viewerPath;
  if (!pb::isFolder(packageFolder)) pb::createFolder(packageFolder);
  bool downloaded = false;
  // Up to three attempts in a row; a stop of the worker cancels the running
  // one and makes no further attempt.
  for (int attempt = 0; attempt < 3 && !downloaded && !running.stop_requested(); ++attempt)
    downloaded = DownloadToFile(url, pb::wideToGbk(packageFile), running, kMaxPackageLength) == 0;
  if (running.stop_requested()) return Install::NothingToStart;
  if (!downloaded) {
    ShowClientNotice(kNoticeInfo, IDS_VIEWER_DOWNLOAD_FAILED);
    return Install::NothingToStart;
  }
  if (!pb::fileExists(packageFile)) return Install::PackageFileMissing;
  if (!UnpackPackage(packageFile, packageFolder)) {
    ShowClientNotice(kNoticeInfo, IDS_VIEWER_DOWNLOAD_FAILED);
    return Install::NothingToStart;
  }
  return Install::Done;
}

}  // namespace

std::wstring PackageFolderName(const AppEntry& entry) {
  return EscapeFolderNamePart(entry.viewerName) + L"@" + EscapeFolderNamePart(entry.viewerVersion);
}

std::wstring PackageFolderOf(const AppEntry& entry) {
  return GetClientFolders().viewer + L"\\" + PackageFolderName(entry);
}

std::wstring HandOffPath(const AppEntry& entry, int number) {
  return GetClientFolders().handOff + L"\\" + entry.appId + L"_" + std::to_wstring(number) +
         L".xml";
}

std::wstring ViewerParameter(const std::wstring& first, const std::wstring& second) {
  return L"\"" + first + L"###" + second + L"\"";
}

std::wstring GetLocalIp() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return L"";
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &result) != 0 || !result) return L"";
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
  const bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
  ::freeaddrinfo(result);
  return ok ? pb::utf8ToWide(text) : L"";
}

std::wstring GetLocalMac() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return L"";
  std::wstring mac;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK))
      continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    if (ll->sll_halen != 6) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", ll->sll_addr[0],
                  ll->sll_addr[1], ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4],
                  ll->sll_addr[5]);
    mac = pb::utf8ToWide(text);
    break;
  }
  ::freeifaddrs(list);
  return mac;
}

int LaunchViewer(const AppEntry& entry) {
  // The id names the hand-off files: only a single path component is accepted.
  if (!IsSinglePathComponent(entry.appId)) return -1;
  const std::wstring first = HandOffPath(entry, 1);
  const std::wstring second = HandOffPath(entry, 2);
  if (pb::fileExists(first)) pb::deleteFile(first);
  const bool firstWritten = WriteFirstHandOff(entry, first);
  if (pb::fileExists(second)) pb::deleteFile(second);
  const bool secondWritten = WriteSecondHandOff(entry, second);
  // A hand-off file that could not be written does not hold the start back:
  // the viewer is started with the paths all the same.
  if (!firstWritten) pb::traceA("partdesk: the first hand-off file was not written");
  if (!secondWritten) pb::traceA("partdesk: the second hand-off file was not written");
  const std::wstring folder = PackageFolderOf(entry);
  const std::wstring viewer = folder + L"\\" + kViewerProgram;
  return pb::shellOpen(viewer, ViewerParameter(first, second), folder) != 0 ? 0 : -1;
}

int OpenApp(PackageDownloads& pool, const AppEntry& entry, std::stop_token running) {
  if (!entry.link.empty()) {
    pb::shellOpen(entry.link);
    return 0;
  }
  // Server values that name local folders and files must each be one path
  // component; a package that cannot be placed counts as not downloaded.
  if (!IsSinglePathComponent(PackageFolderName(entry)) ||
      !IsSinglePathComponent(entry.viewerPath)) {
    ShowClientNotice(kNoticeInfo, IDS_VIEWER_DOWNLOAD_FAILED);
    return 0;
  }
  const std::wstring appId = entry.appId;  // the posted messages point to this copy
  const intptr_t appIdParam = reinterpret_cast<intptr_t>(&appId);
  const std::wstring packageFolder = PackageFolderOf(entry);
  const std::wstring viewer = packageFolder + L"\\" + kViewerProgram;

  if (!pb::fileExists(viewer)) {
    if (!pool.BeginDownload(entry.viewerPath, entry.viewerName)) {
      // Another worker downloads this package: wait for it.
      PostToMainWindow(WM_CLIENT_DOWNLOADBEGIN, 0, appIdParam);
      while (!running.stop_requested() && pool.IsDownloading(entry.viewerPath))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (running.stop_requested()) return 0;
      PostToMainWindow(WM_CLIENT_DOWNLOADEND, 0, appIdParam);
      // The other worker's download or unpacking failed: nothing to start.
      if (!pb::fileExists(viewer)) return 0;
    } else {
      PostToMainWindow(WM_CLIENT_DOWNLOADBEGIN, 0, appIdParam);
      const Install installed = InstallPackage(entry, packageFolder, running);
      PostToMainWindow(WM_CLIENT_DOWNLOADEND, 0, appIdParam);
      pool.EndDownload(entry.viewerPath);
      if (installed == Install::PackageFileMissing) return -1;
      if (installed != Install::Done) return 0;
    }
  }
  if (!running.stop_requested()) LaunchViewer(entry);
  return 0;
}
