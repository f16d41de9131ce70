// Opening a catalogue application: through the shell for a link, otherwise
// in the catalogue viewer, whose package is downloaded from the server,
// unpacked into a folder of its own and started with two hand-off files.
#pragma once
#include <cstdint>
#include <stop_token>
#include <string>

#include "client/partdesk/core/app_entry.h"

// The viewer packages being downloaded, shared by the workers that open
// applications, so that one package is fetched by one worker at a time while
// the others wait for it. The task pool keeps them; OpenApp needs no more of
// the pool than this.
class PackageDownloads {
 public:
  virtual ~PackageDownloads() = default;
  // Adds the path and returns true, or returns false when some worker is
  // downloading it already.
  virtual bool BeginDownload(const std::wstring& viewerPath, const std::wstring& viewerName) = 0;
  virtual bool IsDownloading(const std::wstring& viewerPath) const = 0;
  virtual void EndDownload(const std::wstring& viewerPath) = 0;
};

// The viewer program inside a package folder.
constexpr const wchar_t* kViewerProgram = L"eBinder Viewer.exe";

// Caps of a viewer package that no real package reaches: the downloaded
// file, and what unpacking it may write (the sum of the entries' sizes, the
// number of entries). A package past any of them counts as failed.
constexpr int64_t kMaxPackageLength = 256 << 20;
constexpr uint64_t kMaxUnpackedLength = 512ull << 20;
constexpr uint64_t kMaxPackageEntries = 20000;

// 0, also when nothing could be started; -1 when the downloaded package file
// is missing. `running` is the worker's running flag. A package that cannot
// be unpacked whole is removed again, shows string 156 like a failed
// download and starts nothing; a worker that waited for it starts nothing
// either. One worker at a time, of this partdesk or of another one, downloads
// and unpacks into a package folder (a named lock per folder): a worker that
// finds the lock taken waits for it, with the waiting dialog, and then starts
// the viewer that the other one installed, so a folder that a viewer may run
// from is never unpacked over.
int OpenApp(PackageDownloads& pool, const AppEntry& entry, std::stop_token running = {});
// Writes both hand-off files and starts the viewer: 0 when it was started,
// -1 otherwise. A hand-off file that could not be written is left out; the
// viewer is started all the same. An id that is no single path component
// writes nothing and starts nothing (-1).
int LaunchViewer(const AppEntry& entry);

// Name of an entry's package folder: the viewer's name and version joined by
// '@', each with '%' written as "%25" and '@' as "%40", so that no two
// different pairs share a folder (joined plainly, "V" + "10" and "V1" + "0"
// both gave "V10"). Folders of the plain form that earlier versions left are
// not used: which package one holds cannot be told from its name.
std::wstring PackageFolderName(const AppEntry& entry);
// Folder of an entry's viewer package: viewer folder + "\" + PackageFolderName.
std::wstring PackageFolderOf(const AppEntry& entry);
// "%s\%s_1.xml" and "%s\%s_2.xml" with the hand-off folder and the id.
std::wstring HandOffPath(const AppEntry& entry, int number);
// The parameter of the viewer start: "\"%s###%s\"".
std::wstring ViewerParameter(const std::wstring& first, const std::wstring& second);

std::wstring GetLocalIp();
std::wstring GetLocalMac();
