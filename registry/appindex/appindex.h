// appindex: tells a server's request service where an application is
// installed, takes that entry away again, and asks which applications the
// server knows by id or by type. Every call is one synchronous request.
//
// Results: 0 done; 1 the reply could not be used; 2 bad arguments (nothing is
// sent); 3 the request failed, or the server refused an insert; 4 the same for
// a removal. Texts are narrow, in the ANSI code page; the host is wide text.
//
// Arrays handed out by the queries are freed only by release_app_index_info.
#pragma once
#include <string>
#include "registry/appindex/appindex_export.h"

struct AppIndexRecord {
  AppIndexRecord() = default;
  std::string AppId;
  std::string AppName;
  std::string AppPath;  // where the application is installed
  int AppType = 0;
};

extern "C" {

// Registers or updates the record's application (AppId and AppPath required;
// AppName is sent only when not empty).
APPINDEX_API int insert_update_app_index(const wchar_t* host, int port, const AppIndexRecord* record);
APPINDEX_API int remove_app_index(const wchar_t* host, int port, const char* appId);
// On 0, *records is a new array of *count records, or null with a count of 0
// when the server knows none.
APPINDEX_API int query_app_index_by_id(const wchar_t* host, int port, const char* appId, AppIndexRecord** records, int* count);
APPINDEX_API int query_app_index_by_type(const wchar_t* host, int port, int appType, AppIndexRecord** records, int* count);
// Frees an array returned by a query; null is ignored.
APPINDEX_API void release_app_index_info(AppIndexRecord* records);

}  // extern "C"
