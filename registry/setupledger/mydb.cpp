// SQLite wrapper of setupledger, and the file and folder makers.
#include "registry/setupledger/mydb.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>

#include "platform/base/files.h"
#include "platform/base/text.h"

namespace pb = platform::base;

std::u16string AnsiToUtf16(std::string_view ansi) { return pb::wideToUtf16(pb::toWide(ansi)); }

std::string Utf16ToAnsi(std::u16string_view utf16) { return pb::fromWide(pb::utf16ToWide(utf16)); }

namespace {

// Binds every value to its parameter, in order; false when SQLite refuses one
// (a statement with fewer parameters than values, for instance).
bool bindValues(sqlite3_stmt* statement, const DbValues& values) {
  int index = 1;
  for (const DbValue& value : values) {
    int rc;
    if (const auto* text = std::get_if<std::u16string>(&value)) {
      rc = sqlite3_bind_text16(statement, index, text->c_str(), static_cast<int>(text->size() * sizeof(char16_t)),
                               SQLITE_TRANSIENT);
    } else {
      rc = sqlite3_bind_int(statement, index, std::get<int>(value));
    }
    if (rc != SQLITE_OK) return false;
    ++index;
  }
  return true;
}

// Numbers of a row are formatted as narrow text and carried to UTF-16.
std::u16string numberText(const char* format, double value) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, format, value);
  return AnsiToUtf16(buffer);
}

}  // namespace

MyDB::~MyDB() { close(); }

void MyDB::close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void MyDB::set_path(std::u16string_view path) { path_ = path; }

int MyDB::open() {
  if (path_.empty()) return kDbFailed;
  if (db_) return kDbOk;
  // SQLite gets the host form of the path.
  const std::string host = pb::toHostPath(pb::utf16ToWide(path_));
  if (host.empty()) return kDbFailed;
  const std::u16string hostPath = pb::wideToUtf16(pb::utf8ToWide(host));
  sqlite3* handle = nullptr;
  if (sqlite3_open16(hostPath.c_str(), &handle) != SQLITE_OK) {
    // SQLite hands a handle back even from a failed open; it is not a
    // connection, so it is closed here and the wrapper stays closed.
    if (handle) sqlite3_close(handle);
    return kDbFailed;
  }
  db_ = handle;
  if (key.empty()) return kDbOk;
  // This SQLite has no encryption, so a key can never be applied: the file
  // stays closed rather than being read as if it were plain.
  close();
  return kDbNotOpen;
}

int MyDB::exec(const std::u16string& statement, const DbValues& values) {
  if (open() != kDbOk) return kDbNotOpen;
  sqlite3_stmt* prepared = nullptr;
  int step = SQLITE_ERROR;
  if (sqlite3_prepare16_v2(db_, statement.c_str(), -1, &prepared, nullptr) == SQLITE_OK && prepared &&
      bindValues(prepared, values)) {
    step = sqlite3_step(prepared);
  }
  sqlite3_finalize(prepared);
  return step == SQLITE_DONE ? kDbOk : kDbFailed;
}

int MyDB::query(const std::u16string& statement, DbRowSet& rows, const DbValues& values) {
  if (open() != kDbOk) return kDbNotOpen;
  sqlite3_stmt* prepared = nullptr;
  if (sqlite3_prepare16_v2(db_, statement.c_str(), -1, &prepared, nullptr) != SQLITE_OK || !prepared ||
      !bindValues(prepared, values)) {
    sqlite3_finalize(prepared);
    return kDbFailed;
  }
  const int columns = sqlite3_column_count(prepared);
  int step = SQLITE_DONE;
  if (columns > 0) {
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
      DbRow row;
      for (int i = 0; i < columns; ++i) {
        const auto* name = static_cast<const char16_t*>(sqlite3_column_name16(prepared, i));
        if (!name) continue;
        switch (sqlite3_column_type(prepared, i)) {
          case SQLITE_INTEGER:
            row[name] = AnsiToUtf16(std::to_string(sqlite3_column_int(prepared, i)));
            break;
          case SQLITE_FLOAT:
            row[name] = numberText("%f", sqlite3_column_double(prepared, i));
            break;
          case SQLITE_TEXT: {
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(prepared, i));
            const int bytes = sqlite3_column_bytes16(prepared, i);
            row[name] = text ? std::u16string(text, static_cast<size_t>(bytes) / sizeof(char16_t)) : std::u16string();
            break;
          }
          default:  // BLOB and NULL are left out of the row
            break;
        }
      }
      rows.push_back(std::move(row));
    }
  }
  sqlite3_finalize(prepared);
  // A statement that stopped on an error is a failed query; the rows read
  // before it stay in the caller's set.
  return step == SQLITE_DONE ? kDbOk : kDbFailed;
}

int MyDB::rekey(const std::u16string& oldKey, const std::u16string& newKey) {
  close();
  key = oldKey;
  if (open() != kDbOk) return kDbNotOpen;
  // Without encryption the only key a file can have is the empty one.
  if (!newKey.empty()) return kDbRekeyRefused;
  key = newKey;
  return kDbOk;
}

// ---- file and folder makers ----

// Paths are split on their wide form: the second byte of a GBK character can
// be the byte of '\'.
bool MakeFolderTree(const std::string& folder) {
  if (folder.empty()) return false;
  std::wstring trimmed = pb::gbkToWide(folder);
  if (pb::pathExists(trimmed)) return true;
  while (!trimmed.empty() && trimmed.back() == L'\\') trimmed.pop_back();
  if (trimmed.find_first_of(L"\\/") == std::wstring::npos) return false;
  if (!MakeFolderTree(pb::wideToGbk(pb::folderOf(trimmed)))) return false;
  return pb::createFolder(trimmed);
}

int MakeDriveFolderPath(const char* folder) {
  if (!folder) return kPathRefused;
  const std::string path = folder;
  if (path.size() > 2 && path[1] != ':') return kPathRefused;
  return MakeFolderTree(path) ? 0 : kPathRefused;
}

int CreateFileWithFolders(const char* path) {
  if (!path) return kPathRefused;
  const std::string file = path;
  const std::wstring wide = pb::gbkToWide(file);
  if (file.size() <= 3 || file[1] != ':' || wide.empty() || wide.back() == L'\\') return kPathRefused;
  if (pb::pathExists(wide)) return kFileExists;
  const int made = MakeDriveFolderPath(pb::wideToGbk(pb::folderOf(wide)).c_str());
  if (made != 0) return made;
  errno = 0;
  FILE* created = pb::openFile(wide, "wb");
  if (!created) return errno > 0 ? errno : EIO;
  std::fclose(created);
  return 0;
}
