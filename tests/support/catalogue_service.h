// The request service of a catalogue server, over a folder, for the desktop
// client, the application index and the demonstration. It answers the
// request-service calls ("/kvx_requests/" + Base64(service) + "*" +
// Base64(document)) and serves every other path as a file of the folder:
//
//   applist.xml                      reply of operation 2000 of the service
//                                    "ebinder_server_list_show" (the list)
//   viewers/<service>.xml            reply of operation 2002 to the service
//                                    named by an application's MainID
//   <appId>/xml/appInfo.xml          an application's description (MainID)
//   <appId>/icon/<appId>.ico         its icon
//   downloadclientprog/<package>     a viewer package
//
// The service "AppIndexEM" keeps an application index in memory: operation 1
// inserts or updates an AppItem, 2 removes one (error_code 1 when it is not
// there), 3 lists those of an AppId or an AppType. Anything it does not know
// answers 400; a request document that is no XML answers 400 as well.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "tests/support/http_server.h"

namespace kvxtest {

// Decodes standard Base64 (as the request client encodes) with the system's
// codec; characters outside the alphabet are skipped.
std::string base64Decode(const std::string& text);

// The path prefix of the request-service calls.
inline constexpr const char* kServiceCallPrefix = "/kvx_requests/";
// A request-service call: the service name and the request document.
struct ServiceCall {
  std::string service;
  std::string document;
};
// The call a path makes, decoded; none for a path that does not start with
// kServiceCallPrefix or has no "*" between the two parts.
std::optional<ServiceCall> readServiceCall(const std::string& path);

class CatalogueService {
 public:
  explicit CatalogueService(std::string hostFolder);
  HttpReply handle(const std::string& path);
  // Requests answered 400 so far.
  int badRequests() const { return bad_; }

 private:
  struct IndexEntry {
    std::string name, path;
    int type = 0;
  };
  HttpReply appIndex(const std::string& document);
  HttpReply bad();

  std::string root_;
  TestHttpServer::Handler files_;
  std::atomic<int> bad_{0};
  std::mutex mutex_;
  std::map<std::string, IndexEntry> index_;  // by AppId
};

// Writes a catalogue of four applications into a host folder (made when
// missing): the list, descriptions, 48 x 48 icons, viewer information, and one
// viewer package "viewer.zip" that holds `viewerProgram` (a host path) as
// "eBinder Viewer.exe" with a short read-me. Throws when it cannot.
void writeSampleCatalogue(const std::string& hostFolder, const std::string& viewerProgram);

}  // namespace kvxtest
