// The installed-applications database.
//
// Every statement carries its values as bound parameters, so quotes, percent
// signs and any other text are stored exactly as passed and cannot change what
// a statement does. installTime is always SQLite's date() (UTC, YYYY-MM-DD).
#include "registry/setupledger/setup_ledger.h"

#include <cctype>
#include <climits>

#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/text.h"

namespace pb = platform::base;

namespace {

constexpr const char* kDatabaseFolder = "\\Vantor Apps\\AppsInstallInfoDB";
constexpr const char* kDatabaseFile = "\\Applications.db3";

// Run once, in this order, on a database file that was missing until now; a plain "create table"
// fails where the table already exists, and open_or_create calls create_tables only when the file
// is missing. The column names here are the ones readApp, readServer and readRunnerEnvironment
// look up, so a renamed column must be renamed there too.
const char16_t* const kCreateStatements[] = {
    u"create table app(appId varchar(128) primary key, installType integer, associatedProgramId varchar(128), "
    u"path varchar(260), uninstallerPath varchar(260), appType integer, appName varchar(128), "
    u"author varchar(128), installTime datetime, iconPath varchar(260), appServerIP varchar(128), "
    u"appServerPort integer)",
    u"create table server(name varchar(128) primary key, associatedProgramId varchar(128), path varchar(260), "
    u"serverType integer, entranceDllName varchar(256), author varchar(128), iconPath varchar(260), "
    u"installTime datetime)",
    u"create table associatedProgram(associatedProgramId varchar(128) primary key, "
    u"runnerEnvironmentName varchar(128))",
    u"create table runnerEnvironment(runnerEnvironmentName varchar(128) primary key, path varchar(260), "
    u"installTime datetime, author varchar(128), iconPath varchar(260), serviceInfo varchar(260))",
};

// Whether a narrow key stands for one text: every byte sequence decodes in
// the ANSI code page. A byte with no GBK form would become '?' on the way to
// SQLite, so that two different keys ("a\x80", "a\xFF") named one row; such a
// key is refused by every call that takes it. A null key reads as empty.
bool hasGbkForm(const char* key) {
  // A null key passes this check; text() then binds it as empty text.
  if (!key) return true;
  const std::string narrow(key);
  bool usedDefault = false;
  // The key goes to wide text and back in the ANSI code page. It has a GBK form only when the
  // round trip gives the same bytes and no character needed the default replacement.
  return pb::fromWide(pb::toWide(narrow), pb::CP_ACP_, &usedDefault) == narrow && !usedDefault;
}

// A key or pattern handed in as null reads as empty text.
DbValue text(const char* value) { return AnsiToUtf16(value ? value : ""); }
DbValue text(const std::string& value) { return AnsiToUtf16(value); }

// The text stored under a column; a missing (or NULL) column is empty.
std::string field(const DbRow& row, const char16_t* column) {
  // The lookup uses the column name exactly as SQLite reported it, so a statement that aliases or
  // renames a column leaves that field empty.
  auto it = row.find(column);
  return it == row.end() ? std::string() : Utf16ToAnsi(it->second);
}

// A column's text as a signed decimal number: leading blanks and a sign are
// accepted, parsing stops at the first other character, no digits give 0.
// Values beyond the 32-bit range are held at its ends.
int number(const DbRow& row, const char16_t* column) {
  const std::string value = field(row, column);
  size_t i = 0;
  while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) ++i;
  bool negative = false;
  // Only one sign is taken: "--5" stops at the second '-' and gives 0.
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  long long result = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    result = result * 10 + (value[i] - '0');
    // Stopping once the value passes INT_MAX + 1 keeps result inside long long however many digits
    // follow. "-2147483648" still parses exactly: 2147483648 is not above the limit, so the loop
    // goes on and the sign turns it into INT_MIN. "99999999999" stops early and is held at
    // INT_MAX.
    if (result > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) result = -result;
  if (result > INT_MAX) return INT_MAX;
  if (result < INT_MIN) return INT_MIN;
  return static_cast<int>(result);
}

// Every field of the record is overwritten, and a column missing from the row gives empty text or
// 0. A record reused between calls therefore keeps nothing from the last one.
void readApp(const DbRow& row, AppRecord& r) {
  r.appId = field(row, u"appId");
  r.installType = number(row, u"installType");
  r.associatedProgramId = field(row, u"associatedProgramId");
  r.path = field(row, u"path");
  r.uninstallerPath = field(row, u"uninstallerPath");
  r.appType = number(row, u"appType");
  r.appName = field(row, u"appName");
  r.author = field(row, u"author");
  r.installTime = field(row, u"installTime");
  r.iconPath = field(row, u"iconPath");
  r.appServerIP = field(row, u"appServerIP");
  r.appServerPort = number(row, u"appServerPort");
}

void readServer(const DbRow& row, ServerRecord& r) {
  r.name = field(row, u"name");
  r.path = field(row, u"path");
  r.associatedProgramId = field(row, u"associatedProgramId");
  r.serverType = number(row, u"serverType");
  r.entranceDllName = field(row, u"entranceDllName");
  r.installTime = field(row, u"installTime");
  r.author = field(row, u"author");
  r.iconPath = field(row, u"iconPath");
}

void readRunnerEnvironment(const DbRow& row, RunnerEnvironmentRecord& r) {
  r.runnerEnvironmentName = field(row, u"runnerEnvironmentName");
  r.path = field(row, u"path");
  r.installTime = field(row, u"installTime");
  r.serviceInfo = field(row, u"serviceInfo");
  r.author = field(row, u"author");
  r.iconPath = field(row, u"iconPath");
}

// The by-name lookup appends its where clause to this text; the sole-environment lookup runs it as
// it stands, over the whole table.
const std::u16string kSelectRunnerEnvironment =
    u"select runnerEnvironmentName, path, installTime, serviceInfo, author, iconPath from runnerEnvironment";

// Runs a find statement (with its pattern, if any) and hands a new list of the
// rows to the caller.
template <typename Record, typename Reader>
bool findInto(MyDB& db, std::vector<Record>** list, const std::u16string& all, const std::u16string& matching,
              const char* pattern, Reader read) {
  DbRowSet rows;
  // A null pattern runs the statement without parameters. Any other pattern, even an empty one,
  // runs the matching statement with the pattern as its only bound value.
  const int status = pattern ? db.query(matching, rows, {text(pattern)}) : db.query(all, rows);
  // On failure *list is not written, so the caller's pointer keeps what it held.
  if (status != kDbOk) return false;
  // The list is allocated here and belongs to the caller afterwards; the matching free_*_list call
  // deletes it. When list is null, the rows are read only to report success, and the list is
  // deleted at once.
  auto* found = new std::vector<Record>();
  found->reserve(rows.size());
  for (const DbRow& row : rows) {
    Record record;
    read(row, record);
    found->push_back(std::move(record));
  }
  if (list) *list = found;
  else delete found;
  return true;
}

}  // namespace

// ---- creation ----

I_setup_ledger* I_setup_ledger::create() { return new Setup_ledger(); }

// Deleting through the interface pointer reaches Setup_ledger's destructor, which is declared
// override, so the interface's destructor is virtual.
void I_setup_ledger::destroy(const I_setup_ledger* ledger) { delete ledger; }

std::string Setup_ledger::database_path() {
  // An absent folder leaves the path beginning with the backslash.
  return pb::wideToGbk(pb::commonAppDataFolder()) + kDatabaseFolder + kDatabaseFile;
}

// path_ is set in the initializer list, before the body runs, so open_or_create already sees the
// full path.
Setup_ledger::Setup_ledger() : path_(database_path()) { open_or_create(); }

bool Setup_ledger::open_or_create() {
  // create_tables makes a missing file with its folders and tables and leaves its connection open,
  // so the open below returns at once. The result of create_tables is not used here; is_open
  // reports whether a connection came out of it.
  if (!pb::pathExists(pb::gbkToWide(path_))) create_tables();
  db_.set_path(AnsiToUtf16(path_));
  // The ledger works on a plain file. The key is emptied before the open because MyDB::open
  // refuses any key that is not empty.
  db_.key.clear();
  return db_.open() == kDbOk;
}

bool Setup_ledger::create_tables() {
  // The result of the file maker is not checked; the open below decides.
  if (!pb::pathExists(pb::gbkToWide(path_))) CreateFileWithFolders(path_.c_str());
  db_.set_path(AnsiToUtf16(path_));
  // Rekeying from empty to empty closes any earlier connection, clears the key and reopens on the
  // path just set, so the tables go into the file just made.
  db_.rekey(u"", u"");
  if (db_.open() != kDbOk) return false;
  for (const char16_t* statement : kCreateStatements) {
    // The first statement that fails stops the loop; the tables created before it stay.
    if (db_.exec(statement) != kDbOk) return false;
  }
  return true;
}

bool Setup_ledger::is_open() const { return db_.is_open(); }

// ---- existence ----

bool Setup_ledger::exactly_one_row(const std::u16string& statement, const char* key) {
  DbRowSet rows;
  if (!hasGbkForm(key)) return false;
  // A failed query counts as not existing, as does a key with no GBK form. Each key column is a
  // primary key, so a match gives exactly one row.
  return db_.query(statement, rows, {text(key)}) == kDbOk && rows.size() == 1;
}

bool Setup_ledger::app_exists(const char* appId) {
  return exactly_one_row(u"select appId from app where appId=?", appId);
}

bool Setup_ledger::server_exists(const char* serverName) {
  return exactly_one_row(u"select name from server where name=?", serverName);
}

bool Setup_ledger::runner_environment_exists(const char* runnerEnvironmentName) {
  return exactly_one_row(u"select runnerEnvironmentName from runnerEnvironment where runnerEnvironmentName=?",
                         runnerEnvironmentName);
}

// ---- saves ----

bool Setup_ledger::save_runner_environment(const char* /*unused*/, const RunnerEnvironmentRecord& r, bool update) {
  if (!hasGbkForm(r.runnerEnvironmentName.c_str())) return false;
  if (runner_environment_exists(r.runnerEnvironmentName.c_str())) {
    // An existing row without update counts as saved and is left as it was, its installTime
    // included.
    if (!update) return true;
    // The update rewrites every column from the record except the name, and it sets installTime to
    // today's date.
    return db_.exec(u"update runnerEnvironment set path=?,installTime=date(), iconPath=?,author=?, serviceInfo=? "
                    u"where runnerEnvironmentName=?",
                    {text(r.path), text(r.iconPath), text(r.author), text(r.serviceInfo),
                     text(r.runnerEnvironmentName)}) == kDbOk;
  }
  return db_.exec(u"insert into runnerEnvironment(runnerEnvironmentName, path, installTime, iconPath,author,"
                  u"serviceInfo) values(?, ?, date(),?,?,?)",
                  {text(r.runnerEnvironmentName), text(r.path), text(r.iconPath), text(r.author),
                   text(r.serviceInfo)}) == kDbOk;
}

bool Setup_ledger::save_server(const ServerRecord& r, bool update) {
  if (!hasGbkForm(r.name.c_str())) return false;
  if (server_exists(r.name.c_str())) {
    if (!update) return true;
    return db_.exec(u"update server set serverType=?,associatedProgramId=?,path=?,entranceDllName=?,author=?,"
                    u"iconPath=?,installTime=date() where name=?",
                    {r.serverType, text(r.associatedProgramId), text(r.path), text(r.entranceDllName),
                     text(r.author), text(r.iconPath), text(r.name)}) == kDbOk;
  }
  return db_.exec(u"insert into server(name, serverType, associatedProgramId, path, installTime,entranceDllName,"
                  u"author,iconPath) values(?,?,?,?,date(),?,?,?)",
                  {text(r.name), r.serverType, text(r.associatedProgramId), text(r.path), text(r.entranceDllName),
                   text(r.author), text(r.iconPath)}) == kDbOk;
}

bool Setup_ledger::save_app(const AppRecord& r, bool update, bool serverAddress) {
  if (!hasGbkForm(r.appId.c_str())) return false;
  if (app_exists(r.appId.c_str())) {
    if (!update) return true;
    // With serverAddress false, the update leaves appServerIP and appServerPort as they are
    // stored. The insert below always writes them.
    if (serverAddress) {
      return db_.exec(u"update app set installType=?,associatedProgramId=?,path=?,uninstallerPath=?,appType=?,"
                      u"appName=?,author=?,installTime=date(),iconPath=?,appServerIP=?,appServerPort=? "
                      u"where appId=?",
                      {r.installType, text(r.associatedProgramId), text(r.path), text(r.uninstallerPath),
                       r.appType, text(r.appName), text(r.author), text(r.iconPath), text(r.appServerIP),
                       r.appServerPort, text(r.appId)}) == kDbOk;
    }
    return db_.exec(u"update app set installType=?,associatedProgramId=?,path=?,uninstallerPath=?,appType=?,"
                    u"appName=?,author=?,installTime=date(),iconPath=? where appId=?",
                    {r.installType, text(r.associatedProgramId), text(r.path), text(r.uninstallerPath), r.appType,
                     text(r.appName), text(r.author), text(r.iconPath), text(r.appId)}) == kDbOk;
  }
  return db_.exec(u"insert into app(appId, installType, associatedProgramId, path, uninstallerPath, appType, "
                  u"appName, author, installTime, iconPath, appServerIP, appServerPort) "
                  u"values(?,?,?,?,?,?,?,?,date(),?,?,?)",
                  {text(r.appId), r.installType, text(r.associatedProgramId), text(r.path),
                   text(r.uninstallerPath), r.appType, text(r.appName), text(r.author), text(r.iconPath),
                   text(r.appServerIP), r.appServerPort}) == kDbOk;
}

// ---- removals ----

bool Setup_ledger::remove_runner_environment(const char* runnerEnvironmentName) {
  if (!hasGbkForm(runnerEnvironmentName)) return false;
  // The environment row is deleted first, and a failure there touches nothing else. The
  // associatedProgram rows naming it go next; if that delete fails, false comes back and the first
  // delete stays done.
  if (db_.exec(u"delete from runnerEnvironment where runnerEnvironmentName=?", {text(runnerEnvironmentName)}) !=
      kDbOk) {
    return false;
  }
  return db_.exec(u"delete from associatedProgram where runnerEnvironmentName=?", {text(runnerEnvironmentName)}) ==
         kDbOk;
}

bool Setup_ledger::remove_server(const char* serverName) {
  bool found = false;
  ServerRecord scratch;
  // get_server serves as both the key check and the existence test. A failed lookup fails the
  // removal, and an absent server counts as removed.
  if (!get_server(serverName, found, scratch)) return false;
  if (!found) return true;
  return db_.exec(u"delete from server where name=?", {text(serverName)}) == kDbOk;
}

bool Setup_ledger::remove_app(const char* appId) {
  bool found = false;
  AppRecord scratch;
  if (!get_app(appId, found, scratch)) return false;
  if (!found) return true;
  return db_.exec(u"delete from app where appId=?", {text(appId)}) == kDbOk;
}

// ---- lookups ----

bool Setup_ledger::get_app(const char* appId, bool& found, AppRecord& record) {
  DbRowSet rows;
  if (!hasGbkForm(appId)) return false;
  if (db_.query(u"select * from app where appId=?", rows, {text(appId)}) != kDbOk) return false;
  found = false;
  if (rows.size() == 1) {
    readApp(rows.front(), record);
    // appId is set from the caller's key rather than from the stored column; a null key gives
    // empty text.
    record.appId = appId ? appId : "";
    found = true;
  }
  return true;
}

bool Setup_ledger::get_server(const char* serverName, bool& found, ServerRecord& record) {
  DbRowSet rows;
  if (!hasGbkForm(serverName)) return false;
  if (db_.query(u"select name, path, associatedProgramId, serverType, entranceDllName, author, iconPath, "
                u"installTime from server where server.name=?",
                rows, {text(serverName)}) != kDbOk) {
    return false;
  }
  found = false;
  // name is the primary key, so at most one row comes back; it is the one read.
  if (!rows.empty()) {
    readServer(rows.front(), record);
    found = true;
  }
  return true;
}

bool Setup_ledger::get_runner_environment(const char* runnerEnvironmentName, bool& found,
                                          RunnerEnvironmentRecord& record) {
  DbRowSet rows;
  if (!hasGbkForm(runnerEnvironmentName)) return false;
  if (db_.query(kSelectRunnerEnvironment + u" where runnerEnvironmentName=?", rows,
                {text(runnerEnvironmentName)}) != kDbOk) {
    return false;
  }
  found = false;
  if (rows.size() == 1) {
    readRunnerEnvironment(rows.front(), record);
    found = true;
  }
  return true;
}

bool Setup_ledger::get_sole_runner_environment(const char* /*unusedKey*/, bool& found,
                                               RunnerEnvironmentRecord& record) {
  DbRowSet rows;
  // The whole table is read. found is set only when the table holds exactly one environment, so
  // two or more give true with found false and the record untouched.
  if (db_.query(kSelectRunnerEnvironment, rows) != kDbOk) return false;
  found = false;
  if (rows.size() == 1) {
    readRunnerEnvironment(rows.front(), record);
    found = true;
  }
  return true;
}

bool Setup_ledger::get_sole_runner_environment2(const char* unusedKey, bool& found,
                                                RunnerEnvironmentRecord& record) {
  // Gives the same result as get_sole_runner_environment; the key is passed through unused.
  return get_sole_runner_environment(unusedKey, found, record);
}

// ---- finds and their lists ----

bool Setup_ledger::find_apps(AppRecordList** list, const char* appNamePattern) {
  // The pattern is wrapped as '%' || pattern || '%', so it matches anywhere in appName. SQLite's
  // LIKE still treats any '%' or '_' inside the pattern as a wildcard and ignores ASCII case.
  // Example: "ool" finds "Tools".
  return findInto<AppRecord>(db_, list, u"select * from app", u"select * from app where appName like '%' || ? || '%'",
                             appNamePattern, readApp);
}

bool Setup_ledger::find_servers(ServerRecordList** list, const char* namePattern) {
  return findInto<ServerRecord>(db_, list, u"select * from server",
                                u"select * from server where name like '%' || ? || '%'", namePattern, readServer);
}

bool Setup_ledger::find_runner_environments(RunnerEnvironmentRecordList** list, const char* namePattern) {
  return findInto<RunnerEnvironmentRecord>(
      db_, list, u"select * from runnerEnvironment",
      u"select * from runnerEnvironment where runnerEnvironmentName like '%' || ? || '%'", namePattern,
      readRunnerEnvironment);
}

// Deletes a list that findInto made; delete accepts null.
void Setup_ledger::free_runner_environment_list(RunnerEnvironmentRecordList* list) { delete list; }

void Setup_ledger::free_server_list(ServerRecordList* list) { delete list; }

void Setup_ledger::free_app_list(AppRecordList* list) { delete list; }
