// Special folders in Windows form (SHGetSpecialFolderPath).
//   application data         KVX_APPDATA        default $XDG_DATA_HOME or ~/.local/share
//   common application data KVX_COMMON_APPDATA default $XDG_DATA_HOME/common or ~/.local/share/common
//   temporary folder         KVX_TEMP           default $TMPDIR or /tmp
//   runtime folder           KVX_RUNTIME_DIR    default $XDG_RUNTIME_DIR/vantor or /tmp/vantor-<uid>
// Environment values are host paths. The folders are created on first use
// except the application-data ones, which the system creates itself.
// The runtime folder holds this user's named locks and window registry, so
// no other user may reach into it: without XDG_RUNTIME_DIR (or the
// override), /tmp/vantor-<uid> is used only when it is this user's folder of
// mode 0700 and no link; when another user made it first (or put something
// else there), the first of /tmp/vantor-<uid>-2 to -9 that is (or can be
// made) such a folder takes its place, the same one in every process of the
// user; "" when none can be had (told on stderr and in the trace).
#pragma once
#include <string>
#include <string_view>
#include "platform/base/platformbase_export.h"

namespace platform::base {

PLATFORMBASE_API std::wstring appDataFolder();
PLATFORMBASE_API std::wstring commonAppDataFolder();
PLATFORMBASE_API std::wstring tempFolder();          // ends without '\'
PLATFORMBASE_API std::string runtimeFolderHost();    // host path, created (0700) on first use

// Why the folder at the host path is no private folder of this user's, in
// words naming it ("the folder ... belongs to user 1001, not to this user",
// "... has mode 0755, not 0700", "... is a symbolic link"); "" when it is
// this user's folder of mode 0700. The folder is opened without following a
// link and the open folder itself is looked at, so nothing swapped in
// between passes.
PLATFORMBASE_API std::string privateFolderRefusal(const std::string& host);
// The same, looked at by its name (lstat) without opening it: for a process
// that may be out of descriptors, or a folder checked before.
PLATFORMBASE_API std::string privateFolderRefusalByName(const std::string& host);
// The system's own folder `below` the application-data folder (Windows form,
// "Vantor Apps\Cache"), made when missing: the application-data folder with
// its parents as any folder, the levels below it mode 0700, since what the
// system keeps there (plain working copies of encrypted files among it) is
// this user's alone. When the folder itself is there already, this user's and
// open to others (made by an earlier version), it is closed to them; a link
// or another user's folder is left as it is. The folder's path, without a
// trailing '\'.
PLATFORMBASE_API std::wstring appDataSubfolder(std::wstring_view below);

// Test hook: overrides for this process (empty string restores the default).
// "runtime fallback base" is the folder that stands for /tmp in the fallback
// runtime folder's names.
PLATFORMBASE_API void setFolderOverride(const char* envName, const std::string& hostPath);

}  // namespace platform::base
