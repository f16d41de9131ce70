// Files taken from outside: checked before they are opened, and put in
// place beside libraries that may be loaded (in this process, in other
// processes, or reached through a link).
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include "platform/base/platformbase_export.h"

namespace platform::base {

// Puts a copy of the regular file `from` (opened without following a link or
// waiting on a FIFO, at most `maxBytes` long) at `to`, keeping its mode and
// last-write time: the copy is written to a new file beside `to` and renamed
// over it, so whoever has the old file open or mapped keeps it, and a link at
// `to` is replaced, never written through. False, with `to` untouched, when
// anything fails.
PLATFORMBASE_API bool replaceWithCopy(std::wstring_view from, std::wstring_view to, uint64_t maxBytes);

// fopen(path, "rb") of a regular file (a link to one is followed). The path is
// checked before it is opened, and opened without waiting (a FIFO without a
// writer would hold the open for ever, a device may act on being opened);
// the open descriptor is checked again, so that nothing swapped in between
// is read, and only then made blocking. Null for a FIFO, a folder, a device
// or a socket (the refusal is traced with the path) and for a file that
// cannot be opened (errno set). readFile (files.h) opens files the same way.
PLATFORMBASE_API FILE* openRegularFile(std::wstring_view path);

// readFile (files.h) and this bounded form read whole files this way: a
// regular file only, opened as openRegularFile opens it, so a FIFO, a folder,
// a device (a link to one too) or a socket is refused at once, never waited
// on, with a trace naming it. Here a file larger than `maxBytes` (also one
// that grows past it while it is read) is refused too, with a trace; either
// form refuses a file larger than the memory left. False, with `bytes` empty,
// when nothing was read.
PLATFORMBASE_API bool readFile(std::wstring_view path, std::string& bytes, uint64_t maxBytes);

// Removes what writers of `path` left beside it when they were killed before
// they were done: this user's regular files (never a link or a folder) named
// after the file's name and a rest from which `writerOf` reads the id of the
// process that wrote it (0 for a rest that names none), once no process of
// that id runs. Each removal is traced; the number removed. (A lost id
// taken by a new process keeps its file until that process ends.)
PLATFORMBASE_API int removeLeftByEndedProcesses(std::wstring_view path,
                                                const std::function<int(std::string_view rest)>& writerOf);

// The one opener of a file that must be at its name itself (a lock file, a
// registry, a copy's source): the host path is opened with `flags` (and
// `mode` when they make it) without following a link, waiting on a FIFO or
// becoming the terminal, close-on-exec, and the open descriptor is kept only
// when fstat (`st`) shows a regular file. -1 otherwise, with errno: ELOOP for
// a link, EINVAL for anything else that is no regular file (a FIFO, a
// folder, a device, a socket), or open's own (ENOENT, EACCES...).
PLATFORMBASE_API int openFileItself(const std::string& host, int flags, struct stat& st, mode_t mode = 0600);
// Removes this user's regular files (never a link or a folder) in `folder`
// whose names (UTF-8) `chosen` takes, such as what a killed operation left
// there; each removal is traced, saying it was left by `by`. The number
// removed.
PLATFORMBASE_API int removeOwnFiles(std::wstring_view folder,
                                    const std::function<bool(std::string_view name)>& chosen, const char* by);

// True when the path itself is a symbolic link (it is not followed).
PLATFORMBASE_API bool isSymbolicLink(std::wstring_view path);

// The first symbolic link on the way to `path` that can send what is written
// there elsewhere (Windows form); "" when none can. The path itself counts
// when it is a link, whoever made it; a folder above it counts when it is a
// link that neither this user nor the administrator (root) owns, since only
// another user can have planted it (a home or a data folder that the user or
// the administrator moved and linked stays usable).
PLATFORMBASE_API std::wstring linkOnTheWay(std::wstring_view path);

// True when the file at that path itself (whatever its name; a link is not
// followed) is a library loaded in this process, or the program. The file is
// never opened.
PLATFORMBASE_API bool isLoadedLibraryFile(std::wstring_view windowsPath);

// True when the path names a regular file itself (not a link, a folder, a
// FIFO or a device) of at most `maxBytes`. Nothing is opened.
PLATFORMBASE_API bool isRegularFileWithin(std::wstring_view path, uint64_t maxBytes);

// True when the folder part of `path` (its real path, every link resolved)
// lies inside the real path of `folder`, or is that folder.
PLATFORMBASE_API bool isInsideFolder(std::wstring_view path, std::wstring_view folder);

}  // namespace platform::base
