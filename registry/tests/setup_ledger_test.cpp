// setupledger over a fresh database in a temporary common application-data
// folder, checked through I_setup_ledger and with the sqlite3 command-line tool.
#include "registry/setupledger/i_setup_ledger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/base/folders.h"
#include "platform/base/text.h"
#include "tests/support/child_process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;
namespace pb = platform::base;

namespace {

// The interface's implicit copy assignment is public (it copies nothing).
static_assert(std::is_copy_assignable_v<I_setup_ledger>);

// Hands the ledger back through I_setup_ledger::destroy rather than delete, so the object is
// released by the same interface that made it.
struct LedgerDeleter {
  void operator()(I_setup_ledger* l) const { I_setup_ledger::destroy(l); }
};
using Ledger = std::unique_ptr<I_setup_ledger, LedgerDeleter>;

class SetupLedgerTest : public ::testing::Test {
 protected:
  // Points the common application-data folder at the temporary folder, so the ledger builds its
  // database inside dir_; TearDown clears the override with an empty string.
  void SetUp() override { pb::setFolderOverride("KVX_COMMON_APPDATA", dir_.str()); }
  void TearDown() override { pb::setFolderOverride("KVX_COMMON_APPDATA", ""); }

  // Wraps the raw pointer from create() at once, so each ledger a test makes is destroyed when its
  // variable leaves scope.
  Ledger create() { return Ledger(I_setup_ledger::create()); }
  // The database path the tests expect the ledger to use under the overridden folder; the first
  // test checks that the file appears there.
  fs::path dbFile() const { return dir_.path() / "Vantor Apps" / "AppsInstallInfoDB" / "Applications.db3"; }

  // Output of the sqlite3 tool for one statement ("|" between columns).
  std::string cli(const std::string& sql) const {
    using kvxtest::shellQuote;
    // Adding 2>&1 makes an SQL error from the tool part of the returned text. A failing statement
    // then breaks the comparison it is in rather than giving an empty string.
    std::string out =
        kvxtest::runCommand("sqlite3 -batch " + shellQuote(dbFile().string()) + " " + shellQuote(sql) + " 2>&1");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // Trailing newlines are stripped, so a one-value result such as "2\n" compares equal to "2".
    // An insert or update that succeeds returns "".
    return out;
  }
  // Today's date comes from SQLite's date(), in its YYYY-MM-DD form, so it can be compared with
  // the installTime the ledger stores.
  std::string today() const { return cli("select date()"); }

  kvxtest::TempDir dir_;
};

// Every field gets a value derived from the id, so a column that lands in the wrong place shows up
// in expectSameApp. installTime is set only to prove that the stored date ignores it.
AppRecord sampleApp(const std::string& id, const std::string& name) {
  AppRecord r;
  r.appId = id;
  r.installType = 2;
  r.associatedProgramId = "prog-" + id;
  r.path = "C:\\Apps\\" + id;
  r.uninstallerPath = "C:\\Apps\\" + id + "\\uninstall.exe";
  r.appType = 5;
  r.appName = name;
  r.author = "author";
  r.installTime = "1999-01-01";  // never stored
  r.iconPath = "C:\\Apps\\" + id + "\\icon.ico";
  r.appServerIP = "10.0.0.1";
  r.appServerPort = 8080;
  return r;
}

// Compares every field but installTime, which the ledger fills with the save date instead of
// taking it from the record.
void expectSameApp(const AppRecord& a, const AppRecord& b) {
  EXPECT_EQ(a.appId, b.appId);
  EXPECT_EQ(a.installType, b.installType);
  EXPECT_EQ(a.associatedProgramId, b.associatedProgramId);
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.uninstallerPath, b.uninstallerPath);
  EXPECT_EQ(a.appType, b.appType);
  EXPECT_EQ(a.appName, b.appName);
  EXPECT_EQ(a.author, b.author);
  EXPECT_EQ(a.iconPath, b.iconPath);
  EXPECT_EQ(a.appServerIP, b.appServerIP);
  EXPECT_EQ(a.appServerPort, b.appServerPort);
}

TEST_F(SetupLedgerTest, FirstCreateMakesFoldersAndTablesInUtf16) {
  ASSERT_FALSE(fs::exists(dir_.path() / "Vantor Apps"));
  {
    // The inner scope destroys this ledger before the sqlite3 tool reads the file, so only the
    // file on disk is checked.
    Ledger ledger = create();
    ASSERT_TRUE(ledger->is_open());
  }
  ASSERT_TRUE(fs::is_regular_file(dbFile()));
  EXPECT_EQ(cli("pragma encoding"), "UTF-16le");
  // The subquery sorts table names alphabetically, so the joined list is fixed however the tables
  // were created.
  EXPECT_EQ(cli("select group_concat(name, ' ') from (select name from sqlite_master where type='table' order by name)"),
            "app associatedProgram runnerEnvironment server");
  // Columns in order, with their declared types and primary keys.
  EXPECT_EQ(cli("select group_concat(name || ' ' || lower(type) || ' ' || pk, ', ') from pragma_table_info('app')"),
            "appId varchar(128) 1, installType integer 0, associatedProgramId varchar(128) 0, path varchar(260) 0, "
            "uninstallerPath varchar(260) 0, appType integer 0, appName varchar(128) 0, author varchar(128) 0, "
            "installTime datetime 0, iconPath varchar(260) 0, appServerIP varchar(128) 0, appServerPort integer 0");
  EXPECT_EQ(cli("select group_concat(name || ' ' || lower(type) || ' ' || pk, ', ') from pragma_table_info('server')"),
            "name varchar(128) 1, associatedProgramId varchar(128) 0, path varchar(260) 0, serverType integer 0, "
            "entranceDllName varchar(256) 0, author varchar(128) 0, iconPath varchar(260) 0, installTime datetime 0");
  EXPECT_EQ(cli("select group_concat(name || ' ' || lower(type) || ' ' || pk, ', ') from "
                "pragma_table_info('associatedProgram')"),
            "associatedProgramId varchar(128) 1, runnerEnvironmentName varchar(128) 0");
  EXPECT_EQ(cli("select group_concat(name || ' ' || lower(type) || ' ' || pk, ', ') from "
                "pragma_table_info('runnerEnvironment')"),
            "runnerEnvironmentName varchar(128) 1, path varchar(260) 0, installTime datetime 0, author varchar(128) 0, "
            "iconPath varchar(260) 0, serviceInfo varchar(260) 0");

  // A second create finds the file and only opens it: the data stays.
  ASSERT_EQ(cli("insert into app(appId, appName) values('kept', 'Kept')"), "");
  // The row inserted by the tool is found through a new ledger, which shows the existing file was
  // opened and not rebuilt.
  Ledger again = create();
  ASSERT_TRUE(again->is_open());
  EXPECT_TRUE(again->app_exists("kept"));
}

TEST_F(SetupLedgerTest, DatabaseThatCannotBeMadeReportsFailure) {
  // A file stands where the folder "Vantor Apps" would go.
  std::ofstream(dir_.path() / "Vantor Apps") << "not a folder";
  Ledger ledger = create();
  // create() still returns an object when the database cannot be made; only is_open and the
  // failing calls report it.
  ASSERT_NE(ledger, nullptr);
  EXPECT_FALSE(ledger->is_open());
  EXPECT_FALSE(ledger->app_exists("a"));
  EXPECT_FALSE(ledger->save_app(sampleApp("a", "A"), true, true));
  EXPECT_FALSE(ledger->remove_app("a"));
  // found and record are preset so the test can see that a failed get_app writes neither of them.
  bool found = true;
  AppRecord record;
  record.appName = "untouched";
  EXPECT_FALSE(ledger->get_app("a", found, record));
  EXPECT_TRUE(found);
  EXPECT_EQ(record.appName, "untouched");
  // A sentinel that is never dereferenced: if it is unchanged afterwards, the failed find_apps
  // wrote no list into the out-parameter.
  AppRecordList* list = reinterpret_cast<AppRecordList*>(0x1);
  EXPECT_FALSE(ledger->find_apps(&list, nullptr));
  EXPECT_EQ(list, reinterpret_cast<AppRecordList*>(0x1));
}

TEST_F(SetupLedgerTest, AppsSaveUpdateFindAndRemove) {
  Ledger ledger = create();
  ASSERT_TRUE(ledger->is_open());
  const AppRecord first = sampleApp("a1", "Drawing Tools");
  ASSERT_TRUE(ledger->save_app(first, false, false));
  EXPECT_TRUE(ledger->app_exists("a1"));
  // A key that names a column is a value, not the column (which would match
  // the one row there is).
  EXPECT_FALSE(ledger->app_exists("appId"));
  // installTime reads as today() although sampleApp set 1999-01-01, so the stored date comes from
  // the save, not the record.
  EXPECT_EQ(cli("select appId, installType, associatedProgramId, path, uninstallerPath, appType, appName, author, "
                "installTime, iconPath, appServerIP, appServerPort from app"),
            "a1|2|prog-a1|C:\\Apps\\a1|C:\\Apps\\a1\\uninstall.exe|5|Drawing Tools|author|" + today() +
                "|C:\\Apps\\a1\\icon.ico|10.0.0.1|8080");
  // typeof shows the integer fields were stored as integers, not as text.
  EXPECT_EQ(cli("select typeof(installType) || typeof(appServerPort) from app"), "integerinteger");

  bool found = false;
  AppRecord got;
  ASSERT_TRUE(ledger->get_app("a1", found, got));
  ASSERT_TRUE(found);
  expectSameApp(got, first);
  EXPECT_EQ(got.installTime, today());

  // Saving an existing app without the update flag changes nothing.
  AppRecord changed = sampleApp("a1", "Renamed");
  changed.appServerIP = "10.9.9.9";
  changed.appServerPort = 9;
  changed.installType = 3;
  // The second argument is the update flag and the third is the server-address flag. With update
  // false, the call still returns true but keeps the stored row.
  ASSERT_TRUE(ledger->save_app(changed, false, true));
  ASSERT_TRUE(ledger->get_app("a1", found, got));
  EXPECT_EQ(got.appName, "Drawing Tools");

  // Update without the server address keeps it.
  ASSERT_TRUE(ledger->save_app(changed, true, false));
  ASSERT_TRUE(ledger->get_app("a1", found, got));
  EXPECT_EQ(got.appName, "Renamed");
  EXPECT_EQ(got.installType, 3);
  EXPECT_EQ(got.appServerIP, "10.0.0.1");
  EXPECT_EQ(got.appServerPort, 8080);
  // ... and with it writes it.
  ASSERT_TRUE(ledger->save_app(changed, true, true));
  ASSERT_TRUE(ledger->get_app("a1", found, got));
  expectSameApp(got, changed);

  ASSERT_TRUE(ledger->save_app(sampleApp("a2", "Gear Maker"), false, false));
  ASSERT_TRUE(ledger->save_app(sampleApp("a3", "Spring"), false, false));

  // Patterns behave as case-insensitive LIKE over appName, wildcards kept. With names Renamed,
  // Gear Maker and Spring: "g" matches a2 and a3, "G_ar" matches Gear through _, and "%ak" matches
  // Maker. A null or empty pattern lists all three, in appId order.
  struct FindCase {
    const char* pattern;
    std::string ids;
  } finds[] = {
      {nullptr, "a1 a2 a3 "}, {"", "a1 a2 a3 "},   {"r", "a1 a2 a3 "}, {"R", "a1 a2 a3 "},
      {"g", "a2 a3 "},        {"gear", "a2 "},     {"G_ar", "a2 "},    {"%ak", "a2 "},
      {"nothing", ""},
  };
  for (const FindCase& c : finds) {
    AppRecordList* list = nullptr;
    ASSERT_TRUE(ledger->find_apps(&list, c.pattern)) << (c.pattern ? c.pattern : "null");
    ASSERT_NE(list, nullptr);
    std::string ids;
    for (const AppRecord& r : *list) ids += r.appId + " ";
    EXPECT_EQ(ids, c.ids) << (c.pattern ? c.pattern : "null");
    ledger->free_app_list(list);
  }
  ledger->free_app_list(nullptr);

  // A lookup that finds nothing leaves the record alone.
  AppRecord untouched;
  untouched.appName = "keep";
  found = true;
  // A lookup that runs but finds nothing still returns true. The miss is reported only through
  // found.
  ASSERT_TRUE(ledger->get_app("absent", found, untouched));
  EXPECT_FALSE(found);
  EXPECT_EQ(untouched.appName, "keep");

  // Removing a key that is not there counts as success.
  EXPECT_TRUE(ledger->remove_app("absent"));
  EXPECT_TRUE(ledger->remove_app("a2"));
  EXPECT_FALSE(ledger->app_exists("a2"));
  EXPECT_EQ(cli("select group_concat(appId, ' ') from app"), "a1 a3");
}

TEST_F(SetupLedgerTest, ServersSaveGetFindAndRemove) {
  Ledger ledger = create();
  ServerRecordList* list = nullptr;
  // An empty table still yields a list that is not null and is empty, which must be freed like any
  // other.
  ASSERT_TRUE(ledger->find_servers(&list, nullptr));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->empty());
  ledger->free_server_list(list);
  ledger->free_server_list(nullptr);

  ServerRecord server;
  server.name = "render";
  server.path = "C:\\Servers\\render";
  server.associatedProgramId = "prog";
  server.serverType = 4;
  server.entranceDllName = "renderentry.dll";
  server.author = "me";
  server.iconPath = "C:\\Servers\\render\\r.ico";
  ASSERT_TRUE(ledger->save_server(server, false));
  EXPECT_TRUE(ledger->server_exists("render"));
  // "name" is checked as a value, so the column of that name does not match the stored row.
  EXPECT_FALSE(ledger->server_exists("name"));
  EXPECT_EQ(cli("select name, associatedProgramId, path, serverType, entranceDllName, author, iconPath, installTime "
                "from server"),
            "render|prog|C:\\Servers\\render|4|renderentry.dll|me|C:\\Servers\\render\\r.ico|" + today());

  bool found = false;
  ServerRecord got;
  ASSERT_TRUE(ledger->get_server("render", found, got));
  ASSERT_TRUE(found);
  EXPECT_EQ(got.name, "render");
  EXPECT_EQ(got.entranceDllName, "renderentry.dll");
  EXPECT_EQ(got.serverType, 4);
  EXPECT_EQ(got.installTime, today());

  server.entranceDllName = "other.dll";
  // Without the update flag the save returns true but the stored entranceDllName stays
  // renderentry.dll.
  ASSERT_TRUE(ledger->save_server(server, false));
  ASSERT_TRUE(ledger->get_server("render", found, got));
  EXPECT_EQ(got.entranceDllName, "renderentry.dll");
  ASSERT_TRUE(ledger->save_server(server, true));
  ASSERT_TRUE(ledger->get_server("render", found, got));
  EXPECT_EQ(got.entranceDllName, "other.dll");

  ServerRecord second = server;
  second.name = "print";
  ASSERT_TRUE(ledger->save_server(second, false));
  // "rin" occurs in "print" but not in "render", and the match returns the full row,
  // entranceDllName included.
  ASSERT_TRUE(ledger->find_servers(&list, "rin"));
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, "print");
  EXPECT_EQ((*list)[0].entranceDllName, "other.dll");
  ledger->free_server_list(list);

  EXPECT_TRUE(ledger->remove_server("absent"));
  EXPECT_TRUE(ledger->remove_server("render"));
  EXPECT_FALSE(ledger->server_exists("render"));
  EXPECT_TRUE(ledger->server_exists("print"));
}

TEST_F(SetupLedgerTest, RunnerEnvironments) {
  Ledger ledger = create();
  RunnerEnvironmentRecord env;
  env.runnerEnvironmentName = "python";
  env.path = "C:\\Runtimes\\python";
  env.serviceInfo = "svc";
  env.author = "me";
  env.iconPath = "C:\\Runtimes\\python.ico";
  ASSERT_TRUE(ledger->save_runner_environment(nullptr, env, false));
  EXPECT_TRUE(ledger->runner_environment_exists("python"));
  EXPECT_FALSE(ledger->runner_environment_exists("runnerEnvironmentName"));

  // With one stored, the sole lookups find it whatever key they get.
  for (const char* key : {"anything", "", static_cast<const char*>(nullptr)}) {
    bool found = false;
    RunnerEnvironmentRecord got;
    ASSERT_TRUE(ledger->get_sole_runner_environment(key, found, got));
    EXPECT_TRUE(found);
    EXPECT_EQ(got.runnerEnvironmentName, "python");
    EXPECT_EQ(got.serviceInfo, "svc");
    EXPECT_EQ(got.installTime, today());
    found = false;
    // The second sole lookup reports the same find for every key tried.
    ASSERT_TRUE(ledger->get_sole_runner_environment2(key, found, got));
    EXPECT_TRUE(found);
  }

  env.serviceInfo = "changed";
  ASSERT_TRUE(ledger->save_runner_environment("ignored", env, false));
  bool found = false;
  RunnerEnvironmentRecord got;
  ASSERT_TRUE(ledger->get_runner_environment("python", found, got));
  EXPECT_EQ(got.serviceInfo, "svc");
  ASSERT_TRUE(ledger->save_runner_environment("ignored", env, true));
  ASSERT_TRUE(ledger->get_runner_environment("python", found, got));
  ASSERT_TRUE(found);
  EXPECT_EQ(got.serviceInfo, "changed");
  EXPECT_EQ(got.path, "C:\\Runtimes\\python");

  RunnerEnvironmentRecord other = env;
  other.runnerEnvironmentName = "java";
  ASSERT_TRUE(ledger->save_runner_environment(nullptr, other, false));
  RunnerEnvironmentRecord untouched;
  untouched.author = "keep";
  found = true;
  // With two environments stored, the sole lookup finds nothing even for a key that exists, and
  // leaves the record unchanged.
  ASSERT_TRUE(ledger->get_sole_runner_environment("python", found, untouched));
  EXPECT_FALSE(found);
  EXPECT_EQ(untouched.author, "keep");

  RunnerEnvironmentRecordList* list = nullptr;
  // "JAV" finds "java", so this search also ignores ASCII case.
  ASSERT_TRUE(ledger->find_runner_environments(&list, "JAV"));
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].runnerEnvironmentName, "java");
  ledger->free_runner_environment_list(list);
  ledger->free_runner_environment_list(nullptr);

  // Removing a runner environment removes the associated programs naming it.
  ASSERT_EQ(cli("insert into associatedProgram values('p1', 'python'), ('p2', 'java'), ('p3', 'python')"), "");
  EXPECT_TRUE(ledger->remove_runner_environment("python"));
  EXPECT_FALSE(ledger->runner_environment_exists("python"));
  // p1 and p3 named python and are gone; p2 names java and stays.
  EXPECT_EQ(cli("select group_concat(associatedProgramId) from associatedProgram"), "p2");
  EXPECT_TRUE(ledger->remove_runner_environment("absent"));
}

// A save with the update flag rewrites every column it names and refreshes
// installTime to today's date; without the flag the stored row, its
// installTime included, stays as it was.
TEST_F(SetupLedgerTest, UpdatesRewriteTheRowAndRefreshInstallTime) {
  Ledger ledger = create();
  AppRecord app = sampleApp("a1", "Tools");
  ServerRecord server;
  server.name = "render";
  server.path = "C:\\old";
  server.associatedProgramId = "old-prog";
  server.serverType = 1;
  server.entranceDllName = "old.dll";
  server.author = "old-author";
  server.iconPath = "C:\\old.ico";
  RunnerEnvironmentRecord env;
  env.runnerEnvironmentName = "python";
  env.path = "C:\\old";
  env.serviceInfo = "old-svc";
  env.author = "old-author";
  env.iconPath = "C:\\old.ico";
  ASSERT_TRUE(ledger->save_app(app, false, false));
  ASSERT_TRUE(ledger->save_server(server, false));
  ASSERT_TRUE(ledger->save_runner_environment(nullptr, env, false));

  app.appName = "New Tools";
  app.path = "C:\\new";
  server.path = "C:\\new";
  server.associatedProgramId = "new-prog";
  server.serverType = 9;
  server.entranceDllName = "new.dll";
  server.author = "new-author";
  server.iconPath = "C:\\new.ico";
  server.installTime = "1999-01-01";  // never stored
  env.path = "C:\\new";
  env.serviceInfo = "new-svc";
  env.author = "new-author";
  env.iconPath = "C:\\new.ico";

  // Each entry pairs a table with a save call that takes the update flag, and with the row
  // expected before and after the update.
  struct Table {
    const char* name;
    std::function<bool(bool update)> save;
    std::string oldRow, newRow;  // columns in table order, without installTime
  } tables[] = {
      {"app", [&](bool update) { return ledger->save_app(app, update, false); },
       "a1|2|prog-a1|C:\\Apps\\a1|C:\\Apps\\a1\\uninstall.exe|5|Tools|author|C:\\Apps\\a1\\icon.ico|10.0.0.1|8080",
       "a1|2|prog-a1|C:\\new|C:\\Apps\\a1\\uninstall.exe|5|New Tools|author|C:\\Apps\\a1\\icon.ico|10.0.0.1|8080"},
      {"server", [&](bool update) { return ledger->save_server(server, update); },
       "render|old-prog|C:\\old|1|old.dll|old-author|C:\\old.ico",
       "render|new-prog|C:\\new|9|new.dll|new-author|C:\\new.ico"},
      {"runnerEnvironment", [&](bool update) { return ledger->save_runner_environment(nullptr, env, update); },
       "python|C:\\old|old-author|C:\\old.ico|old-svc", "python|C:\\new|new-author|C:\\new.ico|new-svc"},
  };
  for (const Table& t : tables) {
    const std::string table = t.name;
    // Every column but installTime, in table order.
    const std::string columns =
        cli("select group_concat(name, ' || ''|'' || ') from pragma_table_info('" + table + "') where name != 'installTime'");
    const auto row = [&] { return cli("select " + columns + " from " + table); };
    // installTime is set to a fixed past date first, so the test can tell whether a save rewrote
    // it.
    ASSERT_EQ(cli("update " + table + " set installTime='2000-01-01'"), "") << table;

    // Without the update flag the stored row and its 2000-01-01 date stay as they were.
    ASSERT_TRUE(t.save(false)) << table;
    EXPECT_EQ(row(), t.oldRow) << table;
    EXPECT_EQ(cli("select installTime from " + table), "2000-01-01") << table;

    // With the flag, the new values are written and installTime becomes today().
    ASSERT_TRUE(t.save(true)) << table;
    EXPECT_EQ(row(), t.newRow) << table;
    EXPECT_EQ(cli("select installTime from " + table), today()) << table;
  }
}

// Values that pasted SQL would mangle or turn into other statements, and
// Chinese text in the ANSI code page, are stored and found exactly.
TEST_F(SetupLedgerTest, AwkwardValuesRoundTripExactly) {
  Ledger ledger = create();
  // The Chinese name is turned into GBK bytes, the form the ledger's string fields take.
  const std::string chinese = pb::wideToGbk(L"零件库应用");
  const std::string values[] = {
      "O'Brien's", "say \"hi\"", "100% done", "a_b%c", "x'); drop table app; --", "\" or \"1\"=\"1",
      chinese,     "appId",      "",
  };
  for (const std::string& v : values) {
    // The "id:" prefix keeps the app id distinct from the name, and keeps it non-empty even for
    // the empty value.
    AppRecord r = sampleApp("id:" + v, v);
    // Every text field of the record is set to the same awkward value, so each bound column is
    // checked.
    r.path = r.uninstallerPath = r.author = r.iconPath = r.appServerIP = r.associatedProgramId = v;
    ASSERT_TRUE(ledger->save_app(r, false, false)) << v;
    bool found = false;
    AppRecord got;
    ASSERT_TRUE(ledger->get_app(r.appId.c_str(), found, got)) << v;
    ASSERT_TRUE(found) << v;
    expectSameApp(got, r);

    ServerRecord s;
    s.name = v;
    s.entranceDllName = v;
    ASSERT_TRUE(ledger->save_server(s, false)) << v;
    ServerRecord gotServer;
    ASSERT_TRUE(ledger->get_server(v.c_str(), found, gotServer));
    ASSERT_TRUE(found) << v;
    EXPECT_EQ(gotServer.name, v);
    EXPECT_EQ(gotServer.entranceDllName, v);
  }
  // One row per value shows that no value split into extra statements or replaced another row.
  EXPECT_EQ(cli("select count(*) from app"), std::to_string(std::size(values)));
  EXPECT_EQ(cli("select count(*) from server"), std::to_string(std::size(values)));

  // Chinese text is stored as text, not as code-page bytes.
  EXPECT_EQ(cli("select appName from app where appId='id:' || appName and appName like '零%'"), "零件库应用");

  // An existence check of a value that names a column matches that value only.
  EXPECT_FALSE(ledger->app_exists("name"));
  EXPECT_FALSE(ledger->server_exists("path"));
  // "appId" was saved as a server name in the loop, so it is found as a value while "path" is not.
  EXPECT_TRUE(ledger->server_exists("appId"));
  // The wildcards of a pattern stay wildcards; quotes in it are plain text.
  AppRecordList* list = nullptr;
  ASSERT_TRUE(ledger->find_apps(&list, "'"));
  EXPECT_EQ(list->size(), 2u);  // O'Brien's and the "drop table" text
  ledger->free_app_list(list);
  // A two-character middle part of the GBK name finds exactly the one app holding it.
  ASSERT_TRUE(ledger->find_apps(&list, pb::wideToGbk(L"件库").c_str()));
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].appName, chinese);
  ledger->free_app_list(list);

  // Removing by an awkward key removes that row only.
  EXPECT_TRUE(ledger->remove_server("\" or \"1\"=\"1"));
  // Exactly one server row is gone, so the quoted text matched only its own row.
  EXPECT_EQ(cli("select count(*) from server"), std::to_string(std::size(values) - 1));
}

// Keys whose bytes have no GBK form would all reach SQLite as the same text
// ('?' for such bytes) and name one row: every call refuses them, and a
// stored row under the text they would become stays alone and untouched.
TEST_F(SetupLedgerTest, KeysWithoutAGbkFormAreRefused) {
  Ledger ledger = create();
  // "a?" and "s?" stand for the text the bad keys would become, so any call that reached SQLite
  // with them would touch these rows.
  ASSERT_TRUE(ledger->save_app(sampleApp("a?", "question mark"), false, false));
  ServerRecord plain;
  plain.name = "s?";
  ASSERT_TRUE(ledger->save_server(plain, false));
  // An undefined byte, a lead byte with no trail byte, and one with a trail
  // byte that GBK does not allow.
  for (const char* bad : {"a\xFF", "a\x81", "a\x81\x7F"}) {
    // Prints the bad key through gtest, so a failure names which of the three byte sequences
    // caused it.
    SCOPED_TRACE(testing::PrintToString(std::string(bad)));
    EXPECT_FALSE(ledger->save_app(sampleApp(bad, "other"), true, true));
    EXPECT_FALSE(ledger->app_exists(bad));
    bool found = true;
    AppRecord got;
    EXPECT_FALSE(ledger->get_app(bad, found, got));
    EXPECT_FALSE(ledger->remove_app(bad));

    // The server key swaps the leading 'a' for 's', so it ends in the same bad bytes.
    const std::string server = std::string("s") + (bad + 1);
    ServerRecord s;
    s.name = server;
    EXPECT_FALSE(ledger->save_server(s, true));
    EXPECT_FALSE(ledger->server_exists(server.c_str()));
    EXPECT_FALSE(ledger->remove_server(server.c_str()));

    RunnerEnvironmentRecord env;
    env.runnerEnvironmentName = bad;
    EXPECT_FALSE(ledger->save_runner_environment(nullptr, env, true));
    EXPECT_FALSE(ledger->runner_environment_exists(bad));
    RunnerEnvironmentRecord gotEnv;
    EXPECT_FALSE(ledger->get_runner_environment(bad, found, gotEnv));
    EXPECT_FALSE(ledger->remove_runner_environment(bad));
  }
  // The stored "a?" row keeps its name, so the update-flagged saves above did not overwrite it.
  EXPECT_EQ(cli("select appId || ':' || appName from app"), "a?:question mark");
  EXPECT_EQ(cli("select name from server"), "s?");
  EXPECT_EQ(cli("select count(*) from runnerEnvironment"), "0");
  // Two-byte GBK keys are keys like any other.
  const std::string gbk = pb::wideToGbk(L"零件");
  // A key of valid two-byte GBK characters is saved and found like any plain ASCII key.
  EXPECT_TRUE(ledger->save_app(sampleApp(gbk, "gbk"), false, false));
  EXPECT_TRUE(ledger->app_exists(gbk.c_str()));
}

}  // namespace
