// Paths and files. Inside the system paths keep their Windows form (drive
// letter, '\'); every file-system call maps them to the host here.
//
// Mapping: drive "X:" maps to the host folder given by the environment variable
// KVX_DRIVE_X (e.g. KVX_DRIVE_C=/tmp/t1); drive C defaults to the host root "/",
// other unmapped drives to "/mnt/<letter>". "C:\data\a.xml" -> "/data/a.xml".
// Host paths coming back (module paths, special folders) map to the drive
// whose host folder is the longest prefix; otherwise under C:.
// UNC paths: "\\server\share\rest" (also "\\?\UNC\server\share\rest") maps to
// <root>/server/share/rest, where <root> is the host folder given by
// KVX_UNC_ROOT (or setUncRoot); server and share names are case-insensitive
// and their host folders lower case. ".." stops at the share. Without a root,
// or for a path that names no server and share, toHostPath returns "" and
// every file call on it fails. Device paths ("\\.\pipe\x") are always refused.
// Narrow paths are GBK; host paths are UTF-8.
// "." and ".." fold on the Windows side and ".." stops at the drive's root, so
// a path never leaves the host folder of its drive. "\\?\C:\..." is "C:\...";
// "\name" is on drive C; a relative path stays relative to the current folder.
// A path that begins with a single '/' is already a host path and passes as it
// is (Windows would read it as "C:\..." which is the same with the default C:).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>
#include "platform/base/platformbase_export.h"

namespace platform::base {

// ---- mapping ----
PLATFORMBASE_API std::string toHostPath(std::wstring_view windowsPath);
PLATFORMBASE_API std::string toHostPathA(std::string_view gbkWindowsPath);
PLATFORMBASE_API std::wstring fromHostPath(std::string_view hostPath);
PLATFORMBASE_API std::string fromHostPathA(std::string_view hostPath);   // GBK Windows form
// Test hook: maps a drive to a host folder for this process (overrides env).
PLATFORMBASE_API void setDriveRoot(wchar_t drive, const std::string& hostFolder);
// Test hook: the host folder of the UNC shares for this process (overrides
// the environment); "" restores the environment's.
PLATFORMBASE_API void setUncRoot(const std::string& hostFolder);
// PathIsNetworkPath: true for a UNC path that names a server ("\\server..."),
// whether or not it is mapped. A drive letter connected to a share is not a
// network path by this test, as on Windows.
PLATFORMBASE_API bool PathIsNetworkPath(std::wstring_view path);

// ---- network drives (this process) ----
constexpr uint32_t kErrorBadNetName = 67;         // ERROR_BAD_NET_NAME
constexpr uint32_t kErrorAlreadyAssigned = 85;    // ERROR_ALREADY_ASSIGNED
constexpr uint32_t kErrorBadDevice = 1200;        // ERROR_BAD_DEVICE
constexpr uint32_t kErrorNotConnected = 2250;     // ERROR_NOT_CONNECTED
// WNetAddConnectionW: maps the drive letter of localName ("Z:") to the host
// folder of the UNC folder remoteName, which must exist (kErrorBadNetName
// otherwise). A letter that already maps somewhere (drive C, a KVX_DRIVE_X
// setting, setDriveRoot, an earlier connection) answers
// kErrorAlreadyAssigned; a local name that is no drive letter
// kErrorBadDevice. The password is not checked: shares here have no
// accounts. 0 when connected.
PLATFORMBASE_API uint32_t WNetAddConnectionW(const wchar_t* remoteName, const wchar_t* password,
                                             const wchar_t* localName);
// WNetCancelConnectionW: removes a connection made by WNetAddConnectionW;
// kErrorNotConnected for a letter that is not connected. Nothing here holds
// a connection open, so force changes nothing.
PLATFORMBASE_API uint32_t WNetCancelConnectionW(const wchar_t* name, bool force);

// GetFullPathName: makes a path absolute against the current folder and
// folds "." and "..", in Windows form.
PLATFORMBASE_API std::wstring fullPath(std::wstring_view path);

// ---- attributes (Windows values) ----
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrNormal = 0x80;

PLATFORMBASE_API uint32_t getFileAttributes(std::wstring_view path);      // kInvalidFileAttributes if missing
PLATFORMBASE_API bool setFileAttributes(std::wstring_view path, uint32_t attributes); // read-only maps to mode bits
PLATFORMBASE_API bool pathExists(std::wstring_view path);
PLATFORMBASE_API bool isFolder(std::wstring_view path);
PLATFORMBASE_API bool fileExists(std::wstring_view path);                   // exists and is not a folder

// ---- folders and files ----
PLATFORMBASE_API bool createFolder(std::wstring_view path);                 // parent must exist; false if it exists
PLATFORMBASE_API bool createFolderTree(std::wstring_view path);             // all parents; true if it exists already
PLATFORMBASE_API bool removeFolder(std::wstring_view path);                 // empty folder only
PLATFORMBASE_API bool deleteFile(std::wstring_view path);
PLATFORMBASE_API bool copyFile(std::wstring_view from, std::wstring_view to, bool failIfExists);
PLATFORMBASE_API bool moveFile(std::wstring_view from, std::wstring_view to, bool replaceExisting = false);

struct FindEntry {
  std::wstring name;       // file name only
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint64_t lastWriteTime = 0;  // FILETIME, UTC
  bool isFolder() const { return (attributes & kAttrDirectory) != 0; }
};
// FindFirstFile/FindNextFile over "folder\pattern" ('*' and '?' wildcards,
// case-insensitive); "." and ".." are not listed. Sorted by name.
PLATFORMBASE_API std::vector<FindEntry> findFiles(std::wstring_view folder, std::wstring_view pattern = L"*");

// fopen on the mapped path.
PLATFORMBASE_API FILE* openFile(std::wstring_view path, const char* mode);
PLATFORMBASE_API bool readFile(std::wstring_view path, std::string& bytes);
// Writes to a temporary file beside the target, "<name>.partial-XXXXXX", and
// renames it over the target, so an interrupted write never leaves a half
// file (replaceWithCopy names its copy the same way).
PLATFORMBASE_API bool writeFileAtomically(std::wstring_view path, std::string_view bytes);
// The same for contents that are this user's alone (the plain text of an
// encrypted file): the file is 0600 from its first byte, whatever mode the
// file it replaces had.
PLATFORMBASE_API bool writePrivateFileAtomically(std::wstring_view path, std::string_view bytes);
// Removes what such writes of `path` left beside it when their process was
// killed before the rename: this user's regular files named "<name>.partial-"
// and six letters or digits. Only for a caller that knows that no writer of
// `path` is at work (it holds a lock that every writer holds). Each removal
// is traced; the number removed.
PLATFORMBASE_API int removeLeftPartials(std::wstring_view path);

// ---- times: FILETIME = 100 ns units since 1601-01-01 ----
PLATFORMBASE_API bool getLastWriteTime(std::wstring_view path, uint64_t& fileTimeUtc);
PLATFORMBASE_API bool setLastWriteTime(std::wstring_view path, uint64_t fileTimeUtc);
PLATFORMBASE_API uint64_t fileTimeFromUnix(int64_t seconds, uint32_t nanoseconds = 0);
PLATFORMBASE_API int64_t unixFromFileTime(uint64_t fileTime);
// DosDateTimeToFileTime / FileTimeToDosDateTime (local time, 2-second steps).
PLATFORMBASE_API bool dosDateTimeToFileTime(uint16_t dosDate, uint16_t dosTime, uint64_t& localFileTime);
PLATFORMBASE_API bool fileTimeToDosDateTime(uint64_t localFileTime, uint16_t& dosDate, uint16_t& dosTime);
// LocalFileTimeToFileTime / FileTimeToLocalFileTime through the host time zone.
PLATFORMBASE_API uint64_t localFileTimeToFileTime(uint64_t localFileTime);
PLATFORMBASE_API uint64_t fileTimeToLocalFileTime(uint64_t fileTimeUtc);

// ---- path text helpers (Windows form) ----
// Both '\' and '/' separate folders, as on Windows. Nothing here touches the
// file system.
PLATFORMBASE_API std::wstring joinPath(std::wstring_view folder, std::wstring_view name);  // one '\' between
// The folder that holds the path: trailing separators are dropped first, a
// child of a root keeps the root's separator ("C:\a" -> "C:\", "\a" -> "\");
// "" at a root and without a separator.
PLATFORMBASE_API std::wstring parentFolder(std::wstring_view path);
// The text after the last separator ("" after a trailing one); a name without
// a separator loses a drive ("C:a" -> "a").
PLATFORMBASE_API std::wstring fileNameOf(std::wstring_view path);
// The text before the last separator, as it is ("C:\a" -> "C:", "C:\a\" ->
// "C:\a"), for a caller that appends "\name"; "" without a separator.
PLATFORMBASE_API std::wstring folderOf(std::wstring_view path);
// The text up to and including the last separator ("C:\a\b" -> "C:\a\"), for
// a caller that appends "name"; "" without a separator.
PLATFORMBASE_API std::wstring folderPrefixOf(std::wstring_view path);
// The extension of the file name: from its last '.', the dot included; ""
// when the name has no dot or only the one it begins with (".profile").
PLATFORMBASE_API std::wstring extensionOf(std::wstring_view path);
// The file name without its extension.
PLATFORMBASE_API std::wstring fileTitleOf(std::wstring_view path);
// The whole path without the extension of its file name.
PLATFORMBASE_API std::wstring withoutExtension(std::wstring_view path);

}  // namespace platform::base
