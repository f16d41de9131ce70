// Setup_ledger: the implementation of I_setup_ledger over MyDB.
#pragma once
#include <string>

#include "registry/setupledger/i_setup_ledger.h"
#include "registry/setupledger/mydb.h"

// Holds one MyDB connection to the single ledger file, opened by the constructor; every public
// call goes through it.
class Setup_ledger : public I_setup_ledger {
 public:
  // Opens the database, creating it with its folders and tables on first use.
  Setup_ledger();
  ~Setup_ledger() override = default;

  bool is_open() const override;
  bool app_exists(const char* appId) override;
  bool server_exists(const char* serverName) override;
  bool runner_environment_exists(const char* runnerEnvironmentName) override;
  bool save_runner_environment(const char* unused, const RunnerEnvironmentRecord& record, bool update) override;
  bool save_server(const ServerRecord& record, bool update) override;
  bool save_app(const AppRecord& record, bool update, bool serverAddress) override;
  bool remove_runner_environment(const char* runnerEnvironmentName) override;
  bool remove_server(const char* serverName) override;
  bool remove_app(const char* appId) override;
  bool get_app(const char* appId, bool& found, AppRecord& record) override;
  bool get_server(const char* serverName, bool& found, ServerRecord& record) override;
  bool get_runner_environment(const char* runnerEnvironmentName, bool& found,
                              RunnerEnvironmentRecord& record) override;
  // The key argument is not used. The call succeeds with found set only when the table holds
  // exactly one runner environment.
  bool get_sole_runner_environment(const char* unusedKey, bool& found, RunnerEnvironmentRecord& record) override;
  bool get_sole_runner_environment2(const char* unusedKey, bool& found, RunnerEnvironmentRecord& record) override;
  bool find_apps(AppRecordList** list, const char* appNamePattern) override;
  bool find_servers(ServerRecordList** list, const char* namePattern) override;
  bool find_runner_environments(RunnerEnvironmentRecordList** list, const char* namePattern) override;
  void free_runner_environment_list(RunnerEnvironmentRecordList* list) override;
  void free_server_list(ServerRecordList* list) override;
  void free_app_list(AppRecordList* list) override;

  // <common application data>\Vantor Apps\AppsInstallInfoDB\Applications.db3
  static std::string database_path();

 private:
  // Creates the tables when the file is missing, then opens the connection with an empty key.
  bool open_or_create();
  bool create_tables();
  // Runs an existence check: true only when it yields exactly one row.
  bool exactly_one_row(const std::u16string& statement, const char* key);

  // Declared before path_, so it is built first and destroyed last; its destructor closes the
  // connection.
  MyDB db_;
  // Set once by the constructor from database_path. It is converted to UTF-16 for MyDB and to wide
  // text for the file checks.
  std::string path_;  // narrow, ANSI code page
};
