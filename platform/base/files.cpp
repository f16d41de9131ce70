// Paths and files: Windows-form paths mapped to the host at every call.
#include "platform/base/files.h"
#include "platform/base/file_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"

namespace platform::base {
namespace {

// Both separators are accepted wherever a Windows path is split, so "C:/a" and "C:\a" parse the
// same.
bool isSep(wchar_t c) { return c == L'\\' || c == L'/'; }
bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
wchar_t upperDrive(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 0x20) : c; }

// One lock guards driveOverrides, uncRootOverride and connectedDrives. Function-local statics are
// built on first use, so they are ready even when called during static initialisation.
std::mutex& driveMutex() {
  static std::mutex m;
  return m;
}
// Keys are upper-case letters, because every writer stores upperDrive(drive). Values are host
// folders exactly as given.
std::map<wchar_t, std::string>& driveOverrides() {
  static std::map<wchar_t, std::string> m;
  return m;
}

// The host folder of a drive given explicitly (test hook or environment), or "".
std::string explicitDriveRoot(wchar_t drive) {
  {
    // An override set in code wins over the environment. The lock is held only for the lookup and
    // is released before getenv.
    std::lock_guard<std::mutex> lock(driveMutex());
    auto it = driveOverrides().find(drive);
    if (it != driveOverrides().end()) return it->second;
  }
  // The drive letter replaces the final 'X', so drive L'D' reads KVX_DRIVE_D. The wide letter is
  // narrowed to char, so callers pass an upper-case ASCII letter. An empty value counts the same
  // as an unset one.
  char name[] = "KVX_DRIVE_X";
  name[10] = static_cast<char>(drive);
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Engaged only by setUncRoot, which resets it instead of storing "", so an engaged value is never
// empty.
std::optional<std::string>& uncRootOverride() {
  static std::optional<std::string> root;
  return root;
}

// The host folder that holds the mapped shares, or "" when UNC paths are refused.
std::string uncRoot() {
  {
    // The override is read under the lock. The environment is read only when no override is set.
    std::lock_guard<std::mutex> lock(driveMutex());
    if (uncRootOverride()) return *uncRootOverride();
  }
  // Trailing slashes are trimmed but a lone "/" is kept: "/srv/unc//" becomes "/srv/unc".
  const char* value = std::getenv("KVX_UNC_ROOT");
  std::string root = value ? std::string(value) : std::string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// Server and share names are case-insensitive: their host folders are lower case.
bool validShareName(std::wstring_view name) {
  // Rejecting "." and ".." stops a server or share name from stepping out of the UNC root, for
  // example "\\..\x\y".
  if (name.empty() || name == L"." || name == L"..") return false;
  return std::none_of(name.begin(), name.end(), [](wchar_t c) { return c == L'?' || c == L'*' || c == L':'; });
}
// Folds only A–Z. Other letters keep their case, so host folders of non-ASCII names must match
// exactly.
std::wstring lowerAscii(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 0x20);
  return out;
}

// An explicit root comes first. Otherwise C: is "/" and any other drive is /mnt/ plus its
// lower-case letter, so 'E' gives "/mnt/e". This expects an upper-case drive, which parse
// provides.
std::string driveRoot(wchar_t drive) {
  std::string root = explicitDriveRoot(drive);
  if (!root.empty()) return root;
  if (drive == L'C') return "/";
  return std::string("/mnt/") + static_cast<char>(drive - L'A' + 'a');
}

// Splits on both separators and folds "." and ".."; ".." never climbs above
// the root, as on Windows.
std::vector<std::wstring> foldComponents(std::wstring_view rest) {
  std::vector<std::wstring> parts;
  size_t i = 0;
  // Running i up to size inclusive also handles the part after the last separator. Empty parts
  // from doubled or trailing separators are dropped. Example: "\a\.\b\..\..\..\c" keeps a, pushes
  // b, pops b, pops a, pops nothing, then keeps c, giving {c}.
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !isSep(rest[j])) ++j;
    std::wstring_view part = rest.substr(i, j - i);
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.emplace_back(part);
    }
    i = j + 1;
  }
  return parts;
}

// Classifies a Windows path: strips the "\\?\" prefix and tells UNC apart.
struct ParsedPath {
  // unc is also set for "\\.\" device paths, which leave server and share empty.
  bool unc = false;
  std::wstring_view server, share;  // of a UNC path; empty when it names none
  bool hostAbsolute = false;  // begins with a single '/': already a host path
  wchar_t drive = 0;          // 0: no drive
  bool rooted = false;        // drive-absolute (or "\..." on the current drive)
  std::wstring_view rest;
};

// "server\share\rest" of a UNC path, after its leading separators.
void parseUnc(std::wstring_view p, ParsedPath& r) {
  // The separator after the server is skipped, but never past the end. rest keeps its leading
  // separator: "srv\share\a\b" gives server "srv", share "share", rest "\a\b", while "srv" alone
  // leaves share and rest empty.
  r.unc = true;
  size_t end = 0;
  while (end < p.size() && !isSep(p[end])) ++end;
  r.server = p.substr(0, end);
  p.remove_prefix(std::min(end + 1, p.size()));
  end = 0;
  while (end < p.size() && !isSep(p[end])) ++end;
  r.share = p.substr(0, end);
  r.rest = p.substr(end);
}

// The order of checks matters. Prefixed forms come first, then "\\" or "//" as UNC before the
// single-'/' host test (so "//srv/sh" is UNC), then drive, then backslash-rooted, then relative.
ParsedPath parse(std::wstring_view p) {
  ParsedPath r;
  // After "\\?\" is removed, a path such as "\\?\C:\x" falls through to the drive branch below.
  // "\\?\UNC\srv\sh" is parsed as UNC.
  if (p.size() >= 4 && isSep(p[0]) && isSep(p[1]) && (p[2] == L'?' || p[2] == L'.') && isSep(p[3])) {
    const bool device = p[2] == L'.';
    p.remove_prefix(4);
    if (p.size() >= 4 && (p.substr(0, 3) == L"UNC" || p.substr(0, 3) == L"unc") && isSep(p[3])) {
      parseUnc(p.substr(4), r);
      return r;
    }
    // With an empty server and share, toHostPath refuses the path (validShareName fails on "") and
    // PathIsNetworkPath returns false.
    if (device) {
      r.unc = true;  // "\\.\pipe\..." and other devices: never a file here
      return r;
    }
  }
  if (p.size() >= 2 && isSep(p[0]) && isSep(p[1])) {
    parseUnc(p.substr(2), r);
    return r;
  }
  // Only a forward slash marks a host path. "\x" is handled further down as a path on a drive.
  if (!p.empty() && p[0] == L'/') {
    r.hostAbsolute = true;
    r.rest = p;
    return r;
  }
  if (p.size() >= 2 && p[1] == L':' && isDriveLetter(p[0])) {
    r.drive = upperDrive(p[0]);
    r.rooted = true;  // "C:name" counts from the drive's root
    r.rest = p.substr(2);
    return r;
  }
  // Here "\dir" is placed on C:. fullPath then replaces that drive with the drive of the current
  // folder.
  if (!p.empty() && p[0] == L'\\') {
    r.drive = L'C';
    r.rooted = true;
    r.rest = p;
    return r;
  }
  r.rest = p;
  return r;
}

// Trailing slashes of the root are trimmed, except a lone "/". So "/" with {a,b} gives "/a/b",
// "/mnt/d/" with {x} gives "/mnt/d/x", and no parts gives the root itself.
std::string joinHost(std::string root, const std::vector<std::wstring>& parts) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string out = root;
  for (const auto& part : parts) {
    if (out.empty() || out.back() != '/') out += '/';
    out += wideToUtf8(part);
  }
  return out;
}

// Folders get kAttrDirectory and everything else gets kAttrArchive. ReadOnly is set only when
// nobody has a write bit: 0444 is read-only, 0644 is not.
uint32_t attributesOf(const struct stat& st) {
  uint32_t attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & 0222) == 0) attributes |= kAttrReadOnly;
  return attributes;
}

// stat follows links. A path that maps to "" counts as missing.
bool statPath(std::wstring_view path, struct stat& st) {
  std::string host = toHostPath(path);
  return !host.empty() && ::stat(host.c_str(), &st) == 0;
}

// A greedy match that backtracks to the last '*'. On a mismatch, the star takes one more name
// character and matching resumes after it. '?' matches any one character, and letters compare
// case-insensitively. Trace "a*c" against "abxc": 'a' matches, '*' is recorded, 'c' fails on 'b'
// and then on 'x', and finally matches the last 'c'.
bool wildcardMatch(std::wstring_view pattern, std::wstring_view name) {
  auto same = [](wchar_t a, wchar_t b) { return compareNoCase({&a, 1}, {&b, 1}) == 0; };
  size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || (pattern[p] != L'*' && same(pattern[p], name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::wstring_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// The mask is read from the octal "Umask:" line because umask() can only be read by also setting
// it. It is read once, so later changes are not seen. 022 is used when the line is missing.
mode_t processUmask() {
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return static_cast<mode_t>(022);
  }();
  return mask;
}

// Loops over short writes and retries EINTR. On any other error it returns false with part of the
// data already written.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

constexpr int64_t kEpochDelta = 11644473600LL;  // seconds from 1601-01-01 to 1970-01-01
// FILETIME counts 100 ns ticks.
constexpr uint64_t kTicksPerSecond = 10000000ULL;

// Days since 1970-01-01 of a civil date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
// The inverse of daysFromCivil: z = 0 gives 1970, 1, 1. Months 11 and 12 of the March-based year
// become January and February of the next year.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}
// Uses the Gregorian leap rule. m must be 1..12; dosDateTimeToFileTime checks the month before it
// calls this.
unsigned daysInMonth(int64_t y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

}  // namespace

// ---- mapping ----

std::string toHostPath(std::wstring_view windowsPath) {
  // "" is the failure value that every caller checks.
  if (windowsPath.empty()) return {};
  ParsedPath p = parse(windowsPath);
  if (p.unc) {
    const std::string root = uncRoot();
    // A UNC path needs an absolute root and valid server and share names. With root "/srv/unc",
    // "\\Srv\Share\a\..\b" maps to "/srv/unc/srv/share/b". The rest is folded separately, so ".."
    // cannot remove the server or share.
    if (root.empty() || root[0] != '/' || !validShareName(p.server) || !validShareName(p.share)) return {};
    std::vector<std::wstring> parts{lowerAscii(p.server), lowerAscii(p.share)};
    for (auto& part : foldComponents(p.rest)) parts.push_back(std::move(part));
    return joinHost(root, parts);
  }
  // Passed through unchanged: nothing is folded and any backslashes are kept.
  if (p.hostAbsolute) return wideToUtf8(p.rest);
  // "D:\x\..\y" maps to "/mnt/d/y" by default, and "C:\Windows" maps to "/Windows".
  if (p.drive) return joinHost(driveRoot(p.drive), foldComponents(p.rest));
  // Relative: stays relative to the current folder.
  std::wstring relative(p.rest);
  // Only the separators change. "." and ".." are left for the host to resolve.
  std::replace(relative.begin(), relative.end(), L'\\', L'/');
  return wideToUtf8(relative);
}

std::string toHostPathA(std::string_view gbkWindowsPath) { return toHostPath(gbkToWide(gbkWindowsPath)); }

// Maps a host path back to the Windows form that toHostPath would map to it, choosing the closest
// drive or share.
std::wstring fromHostPath(std::string_view hostPath) {
  if (hostPath.empty()) return {};
  std::wstring wide = utf8ToWide(hostPath);
  // A relative host path stays relative and only its slashes are turned.
  if (wide[0] != L'/') {
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
  }
  // The drive whose host folder is the longest prefix; C: (the root by default) otherwise.
  wchar_t bestDrive = L'C';
  std::wstring bestRoot;
  for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) {
    // C: uses driveRoot ("/" by default). Other drives count only when given explicitly, so
    // without an override "/mnt/e/x" comes back as "C:\mnt\e\x".
    std::string root = drive == L'C' ? driveRoot(drive) : explicitDriveRoot(drive);
    if (root.empty() || root[0] != '/') continue;
    std::wstring wroot = utf8ToWide(root);
    while (!wroot.empty() && wroot.back() == L'/') wroot.pop_back();
    // The path must equal the root or continue with '/', so "/data2" is not under "/data". A root
    // of "/" trims to "", which every absolute path is under.
    bool under = wide.size() == wroot.size() ? wide == wroot
                                              : wide.size() > wroot.size() && wide.compare(0, wroot.size(), wroot) == 0 &&
                                                    wide[wroot.size()] == L'/';
    // The longest root wins and ties keep the earlier letter. A root of "/" on any drive other
    // than C: never wins. Example: with D: at /data and C: at "/", "/data/x" becomes "D:\x".
    if (under && (wroot.size() > bestRoot.size() || (bestRoot.empty() && drive == L'C'))) {
      bestDrive = drive;
      bestRoot = wroot;
    }
  }
  // A path inside a share of the UNC root, when that root is the closer one.
  const std::string unc = uncRoot();
  if (!unc.empty() && unc[0] == '/') {
    const std::wstring wunc = utf8ToWide(unc);
    // A share is chosen only when the UNC root is longer than the chosen drive root and the path
    // goes below it.
    if (wunc.size() > bestRoot.size() && wide.size() > wunc.size() && wide.compare(0, wunc.size(), wunc) == 0 &&
        (wunc == L"/" || wide[wunc.size()] == L'/')) {
      auto parts = foldComponents(wide.substr(wunc.size()));
      // Needs both a server and a share: "/srv/unc/srv/share/f" becomes "\\srv\share\f". A path
      // naming only the server falls through to the drive mapping.
      if (parts.size() >= 2) {
        std::wstring out = L"\\\\" + parts[0];
        for (size_t i = 1; i < parts.size(); ++i) out += L"\\" + parts[i];
        return out;
      }
    }
  }
  // Removes the chosen root before folding, so "/" becomes "C:\" and "/data" becomes "D:\".
  std::wstring rest = bestRoot.size() <= wide.size() &&
                              wide.compare(0, bestRoot.size(), bestRoot) == 0
                          ? wide.substr(bestRoot.size())
                          : wide;
  std::wstring out;
  out += bestDrive;
  out += L":\\";
  auto parts = foldComponents(rest);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += L'\\';
    out += parts[i];
  }
  return out;
}

std::string fromHostPathA(std::string_view hostPath) { return wideToGbk(fromHostPath(hostPath)); }

// An empty folder clears the override, so KVX_UNC_ROOT applies again.
void setUncRoot(const std::string& hostFolder) {
  std::string root = hostFolder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::lock_guard<std::mutex> lock(driveMutex());
  if (root.empty()) uncRootOverride().reset();
  else uncRootOverride() = root;
}

// True for "\\server..." and "\\?\UNC\server...". False for device paths and for "\\" with no
// server.
bool PathIsNetworkPath(std::wstring_view path) {
  ParsedPath p = parse(path);
  return p.unc && !p.server.empty();
}

// Non-letters are ignored and an empty folder removes the override. connectedDrives is left as it
// is.
void setDriveRoot(wchar_t drive, const std::string& hostFolder) {
  if (!isDriveLetter(drive)) return;
  std::lock_guard<std::mutex> lock(driveMutex());
  if (hostFolder.empty()) driveOverrides().erase(upperDrive(drive));
  else driveOverrides()[upperDrive(drive)] = hostFolder;
}

namespace {
// Drive letters connected to shares by WNetAddConnectionW (their host
// folders are in driveOverrides).
std::map<wchar_t, bool>& connectedDrives() {
  // The value is always true; only the presence of a key matters. This lets WNetCancelConnectionW
  // remove only the drives that WNetAddConnectionW made.
  static std::map<wchar_t, bool> m;
  return m;
}

// "X:" (one letter and a colon) -> 'X'; 0 otherwise.
wchar_t driveOfLocalName(const wchar_t* name) {
  // Needs exactly three characters: "E:" is accepted, but "E:\" and a null pointer are not.
  if (!name || !isDriveLetter(name[0]) || name[1] != L':' || name[2] != 0) return 0;
  return upperDrive(name[0]);
}
}  // namespace

// C: and any drive that already has an explicit root (override or environment) are refused. The
// remote must be a network path that names an existing folder. Its host folder becomes the drive's
// root, so "E:\x" then maps inside the share. The password is ignored.
uint32_t WNetAddConnectionW(const wchar_t* remoteName, const wchar_t* /*password*/, const wchar_t* localName) {
  const wchar_t drive = driveOfLocalName(localName);
  if (!drive) return kErrorBadDevice;
  if (drive == L'C' || !explicitDriveRoot(drive).empty()) return kErrorAlreadyAssigned;
  if (!remoteName || !PathIsNetworkPath(remoteName) || !isFolder(remoteName)) return kErrorBadNetName;
  const std::string host = toHostPath(remoteName);
  if (host.empty()) return kErrorBadNetName;
  std::lock_guard<std::mutex> lock(driveMutex());
  if (driveOverrides().count(drive)) return kErrorAlreadyAssigned;  // connected meanwhile
  driveOverrides()[drive] = host;
  connectedDrives()[drive] = true;
  return 0;
}

// force is ignored. Dropping the override sends the drive back to its environment root or the /mnt
// default.
uint32_t WNetCancelConnectionW(const wchar_t* name, bool /*force*/) {
  const wchar_t drive = driveOfLocalName(name);
  std::lock_guard<std::mutex> lock(driveMutex());
  if (!drive || !connectedDrives().count(drive)) return kErrorNotConnected;
  connectedDrives().erase(drive);
  driveOverrides().erase(drive);
  return 0;
}

// Builds an absolute Windows path as text. Only the current folder is read from the system, and no
// path is checked for existence.
std::wstring fullPath(std::wstring_view path) {
  ParsedPath p = parse(path);
  if (p.unc) {
    // Device paths and "\\" alone only have their slashes turned.
    if (p.server.empty()) {
      std::wstring same(path);
      std::replace(same.begin(), same.end(), L'/', L'\\');
      return same;
    }
    // "\\server\share" is the root: ".." stops there.
    std::wstring out = L"\\\\" + std::wstring(p.server);
    if (!p.share.empty()) out += L"\\" + std::wstring(p.share);
    for (const auto& part : foldComponents(p.rest)) out += L"\\" + part;
    // The trailing separator is kept only when something follows the share's name: "\\srv\share\"
    // keeps it, but "\\srv\" becomes "\\srv".
    if (!path.empty() && isSep(path.back()) && !p.rest.empty()) out += L'\\';
    return out;
  }
  // Goes through fromHostPath, so "/mnt/e/x" becomes "C:\mnt\e\x" unless E: is mapped.
  if (p.hostAbsolute) return fromHostPath(wideToUtf8(path));
  bool trailing = !path.empty() && isSep(path.back());
  std::wstring base;
  std::wstring_view rest = p.rest;
  wchar_t drive = p.drive;
  std::wstring joined;
  // A relative path is joined to the current folder and then folded. With the current folder
  // "D:\work", "..\x" becomes "\work\..\x" and then "D:\x". If getcwd fails, "C:\" is used.
  if (!p.rooted) {
    char* cwd = ::getcwd(nullptr, 0);
    std::wstring current = cwd ? fromHostPath(cwd) : std::wstring(L"C:\\");
    std::free(cwd);
    drive = current[0];
    joined = current.substr(2) + L"\\" + std::wstring(rest);
    rest = joined;
  } else if (path[0] == L'\\') {
    char* cwd = ::getcwd(nullptr, 0);
    std::wstring current = cwd ? fromHostPath(cwd) : std::wstring(L"C:\\");
    std::free(cwd);
    drive = current[0];
  }
  std::wstring out;
  out += drive;
  out += L":\\";
  auto parts = foldComponents(rest);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += L'\\';
    out += parts[i];
  }
  // "C:\a\" keeps its separator. "C:\" has no parts, so it is not doubled.
  if (trailing && !parts.empty()) out += L'\\';
  return out;
}

// ---- attributes ----

uint32_t getFileAttributes(std::wstring_view path) {
  struct stat st;
  return statPath(path, st) ? attributesOf(st) : kInvalidFileAttributes;
}

// Only the ReadOnly bit is used. Setting it removes every write bit. Clearing it adds owner write
// plus the group and other write bits that the umask allows, and only when no write bit exists:
// with umask 022, 0444 becomes 0644. chmod is called only when the mode changes.
bool setFileAttributes(std::wstring_view path, uint32_t attributes) {
  std::string host = toHostPath(path);
  struct stat st;
  if (host.empty() || ::stat(host.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly) {
    mode &= ~static_cast<mode_t>(0222);
  } else if ((mode & 0222) == 0) {
    mode |= 0200 | (0022 & ~processUmask());
  }
  return mode == (st.st_mode & 07777) || ::chmod(host.c_str(), mode) == 0;
}

// Follows links, so a dangling link counts as missing.
bool pathExists(std::wstring_view path) {
  struct stat st;
  return statPath(path, st);
}

bool isFolder(std::wstring_view path) {
  struct stat st;
  return statPath(path, st) && S_ISDIR(st.st_mode);
}

bool fileExists(std::wstring_view path) {
  struct stat st;
  return statPath(path, st) && !S_ISDIR(st.st_mode);
}

// ---- folders and files ----

bool createFolder(std::wstring_view path) {
  // mkdir applies the umask to 0777. The call fails if the folder already exists.
  std::string host = toHostPath(path);
  return !host.empty() && ::mkdir(host.c_str(), 0777) == 0;
}

// Creates each prefix that ends before a '/', and then the whole path. Starting at 1 skips the
// bare "/" of an absolute path. An error other than EEXIST is ignored while the prefix exists, for
// example EACCES on an existing parent. The final check returns false when a file sits at the
// path.
bool createFolderTree(std::wstring_view path) {
  std::string host = toHostPath(path);
  if (host.empty()) return false;
  for (size_t i = 1; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '/') {
      std::string prefix = host.substr(0, i);
      if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
        struct stat st;
        if (::stat(prefix.c_str(), &st) != 0) return false;
      }
    }
  }
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// rmdir removes only empty folders.
bool removeFolder(std::wstring_view path) {
  std::string host = toHostPath(path);
  return !host.empty() && ::rmdir(host.c_str()) == 0;
}

// lstat means a link itself is deleted, never its target. Folders are refused.
bool deleteFile(std::wstring_view path) {
  std::string host = toHostPath(path);
  struct stat st;
  if (host.empty() || ::lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(host.c_str()) == 0;
}

bool copyFile(std::wstring_view from, std::wstring_view to, bool failIfExists) {
  std::string src = toHostPath(from), dst = toHostPath(to);
  if (src.empty() || dst.empty()) return false;
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return false;
  }
  // Copying a file over itself would truncate it before reading.
  struct stat dstSt;
  // existed is used again at the end: only a target that this call created is removed after a
  // failure.
  bool existed = ::stat(dst.c_str(), &dstSt) == 0;
  if (existed && dstSt.st_dev == st.st_dev && dstSt.st_ino == st.st_ino) {
    ::close(in);
    return false;
  }
  // failIfExists makes an existing target fail through O_EXCL; otherwise the target is truncated.
  // A new file is created with the source's permission bits under the umask, and fchmod below then
  // sets the exact mode.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
  int out = ::open(dst.c_str(), flags, st.st_mode & 0777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    // EINTR is retried, and n == 0 ends the copy.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!writeAll(out, buffer, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  if (ok) {
    // CopyFile keeps the attributes and the last write time.
    ::fchmod(out, st.st_mode & 07777);
    // UTIME_OMIT leaves the access time unchanged while the source's modification time is copied.
    // The results of fchmod and futimens are not checked.
    struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ::futimens(out, times);
  }
  // An error on close also fails the copy, since delayed write errors can appear there.
  ok = (::close(out) == 0) && ok;
  ::close(in);
  if (!ok && !existed) ::unlink(dst.c_str());
  return ok;
}

bool moveFile(std::wstring_view from, std::wstring_view to, bool replaceExisting) {
  std::string src = toHostPath(from), dst = toHostPath(to);
  if (src.empty() || dst.empty()) return false;
  struct stat st;
  // lstat fails early for a missing source and decides below whether a cross-volume copy is
  // allowed.
  if (::lstat(src.c_str(), &st) != 0) return false;
  int rc;
  if (replaceExisting) {
    rc = ::rename(src.c_str(), dst.c_str());
  } else {
    rc = static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), 1u /*RENAME_NOREPLACE*/));
    // Where renameat2 or its flag is unsupported, an existing target is reported as EEXIST and
    // otherwise a plain rename is used.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      struct stat existing;
      if (::lstat(dst.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
      }
      rc = ::rename(src.c_str(), dst.c_str());
    }
  }
  if (rc == 0) return true;
  // Only regular files cross volumes. Folders and links fail with EXDEV. The copy refuses to
  // overwrite unless replaceExisting is set.
  if (errno == EXDEV && S_ISREG(st.st_mode)) {
    // Another volume: a file moves by copy and delete, as MoveFile does.
    return copyFile(from, to, !replaceExisting) && ::unlink(src.c_str()) == 0;
  }
  return false;
}

std::vector<FindEntry> findFiles(std::wstring_view folder, std::wstring_view pattern) {
  std::vector<FindEntry> entries;
  // An empty folder lists the current folder.
  std::string host = toHostPath(folder.empty() ? std::wstring_view(L".") : folder);
  if (host.empty()) return entries;
  DIR* dir = ::opendir(host.c_str());
  if (!dir) return entries;
  // "", "*" and "*.*" list every entry, including names without a dot, which wildcardMatch would
  // reject for "*.*".
  bool all = pattern.empty() || pattern == L"*" || pattern == L"*.*";
  while (struct dirent* e = ::readdir(dir)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    std::wstring wname = utf8ToWide(name);
    if (!all && !wildcardMatch(pattern, wname)) continue;
    // Avoids a double slash when host is "/".
    std::string full = host + (host.back() == '/' ? "" : "/") + std::string(name);
    struct stat st;
    // stat follows links. Entries it cannot stat, such as dangling links, are left out.
    if (::stat(full.c_str(), &st) != 0) continue;
    FindEntry entry;
    entry.name = std::move(wname);
    entry.attributes = attributesOf(st);
    // Folders report size 0.
    entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    entry.lastWriteTime = fileTimeFromUnix(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  // Names sort case-insensitively, and exact comparison breaks ties, so "A" and "a" keep a fixed
  // order.
  std::sort(entries.begin(), entries.end(), [](const FindEntry& a, const FindEntry& b) {
    int c = compareNoCase(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return entries;
}

FILE* openFile(std::wstring_view path, const char* mode) {
  std::string host = toHostPath(path);
  if (host.empty() || !mode) {
    // ENOENT makes an unmappable path look like a missing file.
    errno = ENOENT;
    return nullptr;
  }
  // Text mode ('t') is the same as binary here; 'e' keeps the file out of
  // programs that the system starts.
  std::string hostMode;
  // A 't' before the first comma is dropped. Everything from the comma on is copied unchanged:
  // "w+t,ccs=UTF-8" becomes "w+,ccs=UTF-8" and then "w+e,ccs=UTF-8".
  for (const char* m = mode; *m; ++m) {
    if (*m == ',') {
      hostMode += m;
      break;
    }
    if (*m != 't') hostMode += *m;
  }
  size_t comma = hostMode.find(',');
  hostMode.insert(comma == std::string::npos ? hostMode.size() : comma, "e");
  return std::fopen(host.c_str(), hostMode.c_str());
}

namespace {

// Text used only in the trace message of refuse.
const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Always returns -1 with errno EINVAL, so callers can return its value directly.
int refuse(const std::string& host, mode_t mode) {
  tracef("files: %s is %s, not a regular file; it is not read", host.c_str(), kindOf(mode));
  errno = EINVAL;
  return -1;
}

// The one opener of files that a user or another program may place: a
// regular file (a link to one is followed), checked before it is opened,
// opened without waiting (a FIFO without a writer would hold the open for
// ever, a device may act on being opened), and its descriptor checked again,
// so that nothing swapped in between is read; only then made blocking. The
// descriptor and its fstat, or -1 (refusals traced, errno set).
int openRegularDescriptor(std::wstring_view path, struct stat& opened) {
  const std::string host = toHostPath(path);
  if (host.empty()) {
    errno = ENOENT;
    return -1;
  }
  struct stat before;
  // Checking before the open refuses a FIFO or device without ever opening it. The fstat after the
  // open catches a file swapped in between.
  if (::stat(host.c_str(), &before) != 0) return -1;
  if (!S_ISREG(before.st_mode)) return refuse(host, before.st_mode);
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (::fstat(fd, &opened) != 0) {
    // errno is saved because close may change it.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!S_ISREG(opened.st_mode)) {
    ::close(fd);
    return refuse(host, opened.st_mode);
  }
  // Clears O_NONBLOCK so that later reads block normally.
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool readFile(std::wstring_view path, std::string& bytes, uint64_t maxBytes) {
  // bytes is cleared first, so it never keeps content from an earlier call.
  bytes.clear();
  struct stat st;
  const int fd = openRegularDescriptor(path, st);
  if (fd < 0) return false;
  // The size from fstat is checked before any memory is reserved.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    tracef("files: %s holds %lld bytes, more than the %llu that its reader takes; it is not read",
           toHostPath(path).c_str(), static_cast<long long>(st.st_size), static_cast<unsigned long long>(maxBytes));
    ::close(fd);
    return false;
  }
  bool ok = true;
  try {
    // One buffer of the file's size; a file that grows while it is read
    // stays within the bound.
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      // The bound is checked per chunk, so with maxBytes 100 a file that grows to 150 while it is
      // read returns false.
      if (bytes.size() + static_cast<uint64_t>(n) > maxBytes) {
        ok = false;
        break;
      }
      bytes.append(buffer, static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    tracef("files: %s is too large for the memory left; it is not read", toHostPath(path).c_str());
    ok = false;
  }
  ::close(fd);
  // Swapping with an empty string also frees the capacity, which clear() would keep.
  if (!ok) std::string().swap(bytes);
  return ok;
}

// Reads with no size bound.
bool readFile(std::wstring_view path, std::string& bytes) { return readFile(path, bytes, UINT64_MAX); }

// What the temporary file of a write beside its target is named after the
// target's name, before mkstemp's six characters.
constexpr std::string_view kPartialMark = ".partial-";

namespace {

// Removes this user's regular files (never a link or a folder) in the host
// folder whose names `chosen` takes; each removal traced with `by`. The
// number removed.
int removeOwnFilesIn(const std::string& folder, const std::function<bool(std::string_view name)>& chosen,
                     const char* by) {
  // An empty folder or one that cannot be opened removes nothing. "." and ".." may pass chosen,
  // but they are folders and are skipped.
  DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (struct dirent* e = ::readdir(dir)) {
    if (!chosen(e->d_name)) continue;
    // fstatat without following links, relative to the open folder, so a link is never judged by
    // its target. Only files owned by the effective user are removed.
    struct stat st;
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0) {
      tracef("removed %s/%s, left by %s that was killed", folder.c_str(), e->d_name, by);
      ++removed;
    }
  }
  ::closedir(dir);
  return removed;
}

// The same for the files beside `path` whose names are the file's name and
// a rest that `left` takes for a leftover.
int removeLeft(std::wstring_view path, const std::function<bool(std::string_view rest)>& left, const char* by) {
  // Splits the host path into folder and name: "/x" gives folder "/" and name "x", and a bare "x"
  // gives folder ".". An entry must be longer than the name and begin with it; left judges the
  // rest.
  const std::string host = toHostPath(path);
  if (host.empty()) return 0;
  const size_t slash = host.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : host.substr(0, slash == 0 ? 1 : slash);
  const std::string name = host.substr(slash == std::string::npos ? 0 : slash + 1);
  return removeOwnFilesIn(
      folder,
      [&](std::string_view entry) {
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
               left(entry.substr(name.size()));
      },
      by);
}

}  // namespace

// Takes a Windows folder and maps it to the host.
int removeOwnFiles(std::wstring_view folder, const std::function<bool(std::string_view name)>& chosen,
                   const char* by) {
  return removeOwnFilesIn(toHostPath(folder), chosen, by);
}

// Matches what writeAtomically and replaceWithCopy leave behind: the target's name, ".partial-"
// and exactly six letters or digits. For "a.cfg", "a.cfg.partial-Ab12Cd" is removed but
// "a.cfg.partial-Ab12" is not.
int removeLeftPartials(std::wstring_view path) {
  return removeLeft(
      path,
      [](std::string_view rest) {
        const auto letterOrDigit = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
        return rest.size() == kPartialMark.size() + 6 && rest.compare(0, kPartialMark.size(), kPartialMark) == 0 &&
               std::all_of(rest.begin() + kPartialMark.size(), rest.end(), letterOrDigit);
      },
      "a write");
}

// writerOf turns the rest of a name into a process id; the file is removed when processEnded
// reports that process as ended.
int removeLeftByEndedProcesses(std::wstring_view path, const std::function<int(std::string_view rest)>& writerOf) {
  return removeLeft(
      path,
      [&](std::string_view rest) {
        return processEnded(writerOf(rest));
      },
      "a writer");
}

// O_NOFOLLOW refuses a final link, and O_NONBLOCK keeps a FIFO from holding the open. EISDIR and
// ENXIO become EINVAL, so every refusal of a non-regular file reads alike. Unlike
// openRegularDescriptor, the descriptor is returned non-blocking.
int openFileItself(const std::string& host, int flags, struct stat& st, mode_t mode) {
  const int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) {
    if (errno == EISDIR || errno == ENXIO) errno = EINVAL;
    return -1;
  }
  const bool looked = ::fstat(fd, &st) == 0;
  if (!looked || !S_ISREG(st.st_mode)) {
    const int error = looked ? EINVAL : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

namespace {

// The temporary file is made 0600 (mkostemp) and given its mode when it is
// complete: `mode`, or when that is negative the target's or the usual one.
bool writeAtomically(std::wstring_view path, std::string_view bytes, int wanted) {
  // The temporary file sits beside the target, so the rename stays on one file system and the
  // target is either old or complete. Data is synced before the rename, and on any failure the
  // temporary file is removed. "/cfg/a.ini" is written through "/cfg/a.ini.partial-XXXXXX".
  std::string host = toHostPath(path);
  if (host.empty()) return false;
  std::string temp = host + std::string(kPartialMark) + "XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Without an existing target, umask 022 gives 0644.
  mode_t mode = wanted >= 0                          ? static_cast<mode_t>(wanted)
                : ::stat(host.c_str(), &st) == 0 ? (st.st_mode & 07777)
                                                 : (0666 & ~processUmask());
  bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), host.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

}  // namespace

// Keeps an existing target's mode.
bool writeFileAtomically(std::wstring_view path, std::string_view bytes) { return writeAtomically(path, bytes, -1); }

// Makes the result readable and writable only by its owner, whatever the target's earlier mode.
bool writePrivateFileAtomically(std::wstring_view path, std::string_view bytes) {
  return writeAtomically(path, bytes, 0600);
}

// The source must be a regular file and not a link (openFileItself). Its size is checked before
// and during the copy. The copy gets the source's permission bits and modification time and
// replaces dst by rename, so dst is either old or complete.
bool replaceWithCopy(std::wstring_view from, std::wstring_view to, uint64_t maxBytes) {
  const std::string src = toHostPath(from), dst = toHostPath(to);
  if (src.empty() || dst.empty()) return false;
  struct stat st;
  int in = openFileItself(src, O_RDONLY, st);
  if (in < 0) return false;
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(in);
    return false;
  }
  std::string temp = dst + std::string(kPartialMark) + "XXXXXX";
  int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  uint64_t copied = 0;
  std::vector<char> buffer(65536);
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    copied += static_cast<uint64_t>(n);
    // A file that grows while it is copied stays within the bound.
    if (copied > maxBytes || !writeAll(out, buffer.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  if (ok) {
    struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ok = ::fchmod(out, st.st_mode & 0777) == 0 && ::futimens(out, times) == 0 && ::fsync(out) == 0;
  }
  ok = (::close(out) == 0) && ok;
  if (ok && ::rename(temp.c_str(), dst.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

// Opens through the same checks as readFile. If fdopen fails, the descriptor is closed.
FILE* openRegularFile(std::wstring_view path) {
  struct stat st;
  const int fd = openRegularDescriptor(path, st);
  FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!file && fd >= 0) ::close(fd);
  return file;
}

// lstat looks at the path itself, not at its target.
bool isSymbolicLink(std::wstring_view path) {
  const std::string host = toHostPath(path);
  struct stat st;
  return !host.empty() && ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Checks "/home", "/home/u" and then "/home/u/x" for "/home/u/x". A link on the way counts only
// when neither root nor the effective user owns it; at the last component any link counts. The
// first hit is returned in Windows form, and "" means none was found.
std::wstring linkOnTheWay(std::wstring_view path) {
  const std::string host = toHostPath(path);
  for (size_t end = host.find('/', 1); !host.empty(); end = host.find('/', end + 1)) {
    const std::string prefix = host.substr(0, end);
    struct stat st;
    const bool last = end == std::string::npos;
    if (::lstat(prefix.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        (last || (st.st_uid != 0 && st.st_uid != ::geteuid())))
      return fromHostPath(prefix);
    if (last) break;
  }
  return {};
}

// lstat makes a link fail even when its target is a small regular file.
bool isRegularFileWithin(std::wstring_view path, uint64_t maxBytes) {
  const std::string host = toHostPath(path);
  struct stat st;
  return !host.empty() && ::lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_size) <= maxBytes;
}

// Resolves the parent rather than the path, so the path need not exist yet. Inside means equal or
// below at a '/' boundary: "/data2/x" is not inside "/data", and "/" holds everything. If either
// realpath fails, the result is false.
bool isInsideFolder(std::wstring_view path, std::wstring_view folder) {
  const std::string host = toHostPath(path), folderHost = toHostPath(folder);
  if (host.empty() || folderHost.empty()) return false;
  const size_t slash = host.rfind('/');
  const std::string parent = slash == std::string::npos ? std::string(".") : host.substr(0, slash == 0 ? 1 : slash);
  char* real = ::realpath(parent.c_str(), nullptr);
  char* realFolder = ::realpath(folderHost.c_str(), nullptr);
  bool inside = false;
  if (real && realFolder) {
    const std::string a(real), b(realFolder);
    inside = a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && (b == "/" || a[b.size()] == '/'));
  }
  std::free(real);
  std::free(realFolder);
  return inside;
}

// ---- times ----

bool getLastWriteTime(std::wstring_view path, uint64_t& fileTimeUtc) {
  // Follows links, as statPath does.
  struct stat st;
  if (!statPath(path, st)) return false;
  fileTimeUtc = fileTimeFromUnix(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
  return true;
}

// Leaves the access time unchanged. The leftover ticks give the nanoseconds: a remainder of
// 5000000 ticks gives 500000000 ns. Links are followed.
bool setLastWriteTime(std::wstring_view path, uint64_t fileTimeUtc) {
  std::string host = toHostPath(path);
  if (host.empty()) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = unixFromFileTime(fileTimeUtc);
  times[1].tv_nsec = static_cast<long>((fileTimeUtc % kTicksPerSecond) * 100);
  return ::utimensat(AT_FDCWD, host.c_str(), times, 0) == 0;
}

// Times before 1601 clamp to 0, and nanoseconds are truncated to whole 100 ns ticks. (0, 0) gives
// 11644473600 × 10^7 ticks.
uint64_t fileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
  int64_t since1601 = seconds + kEpochDelta;
  if (since1601 < 0) return 0;
  return static_cast<uint64_t>(since1601) * kTicksPerSecond + nanoseconds / 100;
}

// Sub-second ticks are dropped. Times before 1970 give negative seconds.
int64_t unixFromFileTime(uint64_t fileTime) {
  return static_cast<int64_t>(fileTime / kTicksPerSecond) - kEpochDelta;
}

// The date holds day in bits 0–4, month in bits 5–8 and years since 1980 in bits 9–15; the time
// holds seconds/2, minutes from bit 5 and hours from bit 11. Date 0x0021 is 1980-01-01. Impossible
// dates such as 29 February 1981 are refused. No time zone is applied.
bool dosDateTimeToFileTime(uint16_t dosDate, uint16_t dosTime, uint64_t& localFileTime) {
  unsigned day = dosDate & 0x1F, month = (dosDate >> 5) & 0x0F;
  int64_t year = 1980 + (dosDate >> 9);
  unsigned second = (dosTime & 0x1F) * 2, minute = (dosTime >> 5) & 0x3F, hour = dosTime >> 11;
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return false;
  }
  int64_t seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  localFileTime = fileTimeFromUnix(seconds);
  return true;
}

bool fileTimeToDosDateTime(uint64_t localFileTime, uint16_t& dosDate, uint16_t& dosTime) {
  int64_t seconds = unixFromFileTime(localFileTime);
  // Floor division, so −1 s falls on day −1 at second 86399.
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  int64_t secondOfDay = seconds - days * 86400;
  int64_t year;
  unsigned month, day;
  civilFromDays(days, year, month, day);
  // Seven bits of year cover 1980–2107. Odd seconds are rounded down: 13:45:07 is stored as 3 and
  // reads back as 06.
  if (year < 1980 || year > 2107) return false;
  dosDate = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  auto hour = static_cast<unsigned>(secondOfDay / 3600);
  auto minute = static_cast<unsigned>((secondOfDay / 60) % 60);
  auto second = static_cast<unsigned>(secondOfDay % 60);
  dosTime = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  return true;
}

// The local time is read as if it were UTC to get its fields, and mktime then reads those fields
// as local time. The difference is the zone's offset. At UTC+8, local 12:00 gives an offset of +8
// h, which is subtracted. tm_isdst −1 lets mktime decide about daylight saving. On failure the
// input is returned unchanged.
uint64_t localFileTimeToFileTime(uint64_t localFileTime) {
  time_t naive = static_cast<time_t>(unixFromFileTime(localFileTime));
  struct tm fields;
  if (!::gmtime_r(&naive, &fields)) return localFileTime;
  fields.tm_isdst = -1;
  time_t utc = ::mktime(&fields);
  if (utc == static_cast<time_t>(-1)) return localFileTime;
  int64_t offset = static_cast<int64_t>(naive) - static_cast<int64_t>(utc);
  int64_t result = static_cast<int64_t>(localFileTime) - offset * static_cast<int64_t>(kTicksPerSecond);
  return result < 0 ? 0 : static_cast<uint64_t>(result);
}

// tm_gmtoff is the offset east of UTC in seconds, daylight saving included. A negative result
// clamps to 0.
uint64_t fileTimeToLocalFileTime(uint64_t fileTimeUtc) {
  time_t utc = static_cast<time_t>(unixFromFileTime(fileTimeUtc));
  struct tm fields;
  if (!::localtime_r(&utc, &fields)) return fileTimeUtc;
  int64_t result = static_cast<int64_t>(fileTimeUtc) + fields.tm_gmtoff * static_cast<int64_t>(kTicksPerSecond);
  return result < 0 ? 0 : static_cast<uint64_t>(result);
}

// ---- path text helpers ----

std::wstring joinPath(std::wstring_view folder, std::wstring_view name) {
  while (!name.empty() && isSep(name.front())) name.remove_prefix(1);
  // Leading separators are stripped from name so it cannot restart at a root. Trailing separators
  // of folder collapse to one: "C:\a\" with "\b" gives "C:\a\b", and "C:\" with "x" gives "C:\x".
  if (folder.empty()) return std::wstring(name);
  std::wstring out(folder);
  while (!out.empty() && isSep(out.back())) out.pop_back();
  out += L'\\';
  out += name;
  return out;
}

// Trailing separators are trimmed, except from a lone root or "C:\". "C:\a\b\" gives "C:\a",
// "C:\a" gives "C:\", "\a" gives "\", while "C:\" and "name" give "".
std::wstring parentFolder(std::wstring_view path) {
  while (path.size() > 1 && isSep(path.back()) && !(path.size() == 3 && path[1] == L':')) path.remove_suffix(1);
  size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring_view::npos) return {};
  // The root has no parent.
  if (cut + 1 == path.size()) return {};
  // "C:\name" -> "C:\" and "\name" -> "\".
  if ((cut == 2 && path[1] == L':') || cut == 0) return std::wstring(path.substr(0, cut + 1));
  return std::wstring(path.substr(0, cut));
}

// "C:\a\b.txt" gives "b.txt", "C:name" gives "name", and "dir\" gives "".
std::wstring fileNameOf(std::wstring_view path) {
  size_t cut = path.find_last_of(L"\\/");
  std::wstring_view name = cut == std::wstring_view::npos ? path : path.substr(cut + 1);
  if (cut == std::wstring_view::npos && name.size() >= 2 && name[1] == L':') name.remove_prefix(2);
  return std::wstring(name);
}

// Unlike parentFolder, no root is kept and nothing is trimmed first: "C:\a" gives "C:" and "C:\a\"
// gives "C:\a".
std::wstring folderOf(std::wstring_view path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, cut));
}

// Keeps the separator, so "C:\a" gives "C:\" and a bare name gives "".
std::wstring folderPrefixOf(std::wstring_view path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, cut + 1));
}

namespace {

// The length of the extension at the end of the path (see extensionOf).
size_t extensionLength(std::wstring_view path) {
  // The length includes the dot: "a.tar.gz" gives 3 and "name." gives 1. Only the file name is
  // searched, so "C:\v1.2\readme" gives 0.
  const std::wstring name = fileNameOf(path);
  const size_t dot = name.rfind(L'.');
  // A dot that begins the name (".profile") begins no extension.
  if (dot == std::wstring::npos || dot == 0) return 0;
  return name.size() - dot;
}

}  // namespace

// "C:\a\b.txt" gives ".txt"; a name without an extension gives "".
std::wstring extensionOf(std::wstring_view path) {
  return std::wstring(path.substr(path.size() - extensionLength(path)));
}

// "C:\a\b.txt" gives "b", and ".profile" stays whole.
std::wstring fileTitleOf(std::wstring_view path) {
  std::wstring name = fileNameOf(path);
  name.resize(name.size() - extensionLength(path));
  return name;
}

// "C:\a\b.txt" gives "C:\a\b"; the folder part is kept.
std::wstring withoutExtension(std::wstring_view path) {
  return std::wstring(path.substr(0, path.size() - extensionLength(path)));
}

}  // namespace platform::base
