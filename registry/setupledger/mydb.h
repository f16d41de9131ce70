// MyDB: the small SQLite wrapper of setupledger. It holds one connection,
// opens it on first use, runs statements through SQLite's UTF-16 calls and
// hands query rows back as maps from column name to text.
//
// Values always reach SQLite as bound parameters ("?" in the statement text),
// never pasted into it, so a value cannot change what a statement does.
//
// Beside it stand the file maker that creates an empty database file with its
// missing folders, and the conversions between the callers' narrow texts
// (ANSI code page) and the UTF-16 texts handed to SQLite.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

// One result row: column name -> value, both UTF-16. BLOB and NULL columns
// are left out of the row.
using DbRow = std::map<std::u16string, std::u16string>;
using DbRowSet = std::vector<DbRow>;

// A value bound to the next "?" of a statement: UTF-16 text or a 32-bit integer.
using DbValue = std::variant<std::u16string, int>;
using DbValues = std::vector<DbValue>;

// Status codes of MyDB.
constexpr int kDbOk = 0;
constexpr int kDbFailed = -1;       // empty path, failed open, failed statement
constexpr int kDbNotOpen = -2;      // the connection did not open, or the key was refused
constexpr int kDbRekeyRefused = -3; // the new key was refused

class MyDB {
 public:
  MyDB() = default;
  ~MyDB();
  MyDB(const MyDB&) = delete;
  MyDB& operator=(const MyDB&) = delete;

  // Stores the database file (Windows form, UTF-16); opens nothing.
  void set_path(std::u16string_view path);
  const std::u16string& path() const { return path_; }

  // Opens the connection unless it is open. 0 done; -1 empty path or the file
  // could not be opened (no connection is kept then); -2 the key was refused.
  int open();
  // Runs one statement that returns no rows; 0 only when it ran to its end.
  int exec(const std::u16string& statement, const DbValues& values = {});
  // Runs one statement and appends its rows to `rows` (rows already there
  // stay). 0 when it was prepared; -1 when not; -2 when not open.
  int query(const std::u16string& statement, DbRowSet& rows, const DbValues& values = {});
  // Reopens the connection with the old key and changes the file's key to
  // the new one. This SQLite has no encryption: only the empty key exists, so
  // an empty-to-empty change is a plain reopen and any other key is refused.
  int rekey(const std::u16string& oldKey, const std::u16string& newKey);

  // True while a connection handle is held.
  bool is_open() const { return db_ != nullptr; }

  // Key of the file, UTF-16; set by the owner before the first open. Empty
  // for a plain file.
  std::u16string key;

 private:
  void close();

  sqlite3* db_ = nullptr;
  std::u16string path_;
};

// Conversions between the ANSI code page and UTF-16.
std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view utf16);

// Status codes of the file and folder makers.
constexpr int kPathRefused = -100;  // path of the wrong form, or a folder not made
constexpr int kFileExists = -98;

// Creates an empty file at a drive-letter path ("C:\a\b.db3"), making its
// folders first. 0 done, -100 path of the wrong form or folder not made, -98
// the file exists (it is left alone), or a positive system error code.
int CreateFileWithFolders(const char* path);
// Makes a folder with its parents: 0 or -100.
int MakeDriveFolderPath(const char* folder);
// True when the folder exists afterwards (trailing backslashes are ignored).
bool MakeFolderTree(const std::string& folder);
