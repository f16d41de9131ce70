// setupledger: the local record of installed applications, their servers,
// associated programs and runner environments, kept in one SQLite database
// shared by every user of the machine:
//   <common application data>\Vantor Apps\AppsInstallInfoDB\Applications.db3
//
// Objects come from I_setup_ledger::create and go back to
// I_setup_ledger::destroy. Every text is narrow, in the ANSI code page. Lists
// handed out by the find operations belong to the library: give each back to
// its matching free operation, never delete it yourself.
#pragma once
#include <string>
#include <vector>
#include "registry/setupledger/setupledger_export.h"

struct AppRecord {
  AppRecord() = default;
  std::string appId;
  int installType = 0;
  std::string associatedProgramId;
  std::string path;
  std::string uninstallerPath;
  int appType = 0;
  std::string appName;
  std::string author;
  std::string installTime;
  std::string iconPath;
  std::string appServerIP;
  int appServerPort = 80;
};

struct ServerRecord {
  ServerRecord() = default;
  std::string name;
  std::string path;
  std::string associatedProgramId;
  int serverType = 0;
  std::string entranceDllName;
  std::string installTime;
  std::string author;
  std::string iconPath;
};

struct RunnerEnvironmentRecord {
  RunnerEnvironmentRecord() = default;
  std::string runnerEnvironmentName;
  std::string path;
  std::string installTime;
  std::string serviceInfo;
  std::string author;
  std::string iconPath;
};

using AppRecordList = std::vector<AppRecord>;
using ServerRecordList = std::vector<ServerRecord>;
using RunnerEnvironmentRecordList = std::vector<RunnerEnvironmentRecord>;

class SETUPLEDGER_API I_setup_ledger {
 public:
  // Always returns an object, whether or not the database could be opened
  // (is_open tells).
  static I_setup_ledger* create();
  // Null is ignored.
  static void destroy(const I_setup_ledger* ledger);

 protected:
  // The interface holds no data; its implicit copy constructor and copy
  // assignment stay public and copy nothing.
  I_setup_ledger() = default;
  virtual ~I_setup_ledger() = default;

 public:
  // True while the object holds a database connection.
  virtual bool is_open() const = 0;

  // True when the key names exactly one row.
  virtual bool app_exists(const char* appId) = 0;
  virtual bool server_exists(const char* serverName) = 0;
  virtual bool runner_environment_exists(const char* runnerEnvironmentName) = 0;

  // Saves: a new key is inserted; an existing one is updated only with the
  // update flag (without it the save succeeds and changes nothing). installTime
  // is always the database's current date, never the record's text.
  // The first argument of save_runner_environment is not read.
  virtual bool save_runner_environment(const char* unused, const RunnerEnvironmentRecord& record,
                                       bool update) = 0;
  virtual bool save_server(const ServerRecord& record, bool update) = 0;
  // serverAddress: an update also writes appServerIP and appServerPort.
  virtual bool save_app(const AppRecord& record, bool update, bool serverAddress) = 0;

  // Removing a key that has no row succeeds. Removing a runner environment
  // also removes the associated programs that name it.
  virtual bool remove_runner_environment(const char* runnerEnvironmentName) = 0;
  virtual bool remove_server(const char* serverName) = 0;
  virtual bool remove_app(const char* appId) = 0;

  // Lookups: true when the lookup ran; `found` then tells whether the record
  // was filled. A failed lookup leaves `found` and the record untouched.
  virtual bool get_app(const char* appId, bool& found, AppRecord& record) = 0;
  virtual bool get_server(const char* serverName, bool& found, ServerRecord& record) = 0;
  virtual bool get_runner_environment(const char* runnerEnvironmentName, bool& found,
                                      RunnerEnvironmentRecord& record) = 0;
  // The only runner environment: found only when exactly one is stored. The
  // key is not read.
  virtual bool get_sole_runner_environment(const char* unusedKey, bool& found,
                                           RunnerEnvironmentRecord& record) = 0;
  virtual bool get_sole_runner_environment2(const char* unusedKey, bool& found,
                                            RunnerEnvironmentRecord& record) = 0;

  // Finds: every row whose name contains the pattern (SQL LIKE: '%' and '_'
  // are wildcards, ASCII letters match in either case), or every row for a
  // null pattern. On success *list is set to a new list (empty when nothing
  // matched); on failure it is left alone.
  virtual bool find_apps(AppRecordList** list, const char* appNamePattern) = 0;
  virtual bool find_servers(ServerRecordList** list, const char* namePattern) = 0;
  virtual bool find_runner_environments(RunnerEnvironmentRecordList** list, const char* namePattern) = 0;

  // Free a list handed out by a find operation; null is ignored.
  virtual void free_runner_environment_list(RunnerEnvironmentRecordList* list) = 0;
  virtual void free_server_list(ServerRecordList* list) = 0;
  virtual void free_app_list(AppRecordList* list) = 0;
};
