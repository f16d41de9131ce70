// The name a catalogue part's file is saved under, one rule for every road.
//
// Two steps. When an insertion starts, the naming claims a name for the part
// in the user settings (WritePartFileName): the name the user's naming mode
// gives it, else the download's own name, and records the part's key beside
// it. When the road knows the folder it saves in, it takes the first free
// name of the claim's sequence there (PartFileNameOf with a PartFolder).
//
// The sequence of a part: the claimed name, then the download's own name
// (without folder and extension), then that name followed by "_" and the
// first kPartKeyInName digits of the part's key, then that followed by "_2",
// "_3", ... The key's digits make the third name this part's alone, so that
// a new part finds a free name after looking at two files at most, however
// many parts of one download name the folder holds, and the same part finds
// its own file there again. A part without a key goes on from its own name
// with "_2", "_3", ...
//
// What makes a name free in a folder: nothing of that name is there with
// any of the road's extensions, or everything there is a regular file
// holding this same catalogue part; and the road's CAD session holds no
// other model of that name (the caller's takenElsewhere). Whatever is not
// known to be this part's regular file (another part's file, one saved
// before parts carried keys, any file of the user's, a folder, a link, a
// FIFO) is never replaced nor saved through: the part takes the next name of
// its sequence.
//
// What makes a file this part's: it holds the part's key, which every road
// writes into the part file as one more text attribute (property, attribute,
// parameter) named kPartKeyAttribute beside the catalogue's attributes. The
// key is a digest of the part's catalogue id, its four catalogue texts and
// its download's file name, so that it is the same for every user and every
// machine: a shared save folder, a folder of parts copied from elsewhere or
// settings that were reset all tell a file of this part by the file alone.
// A file is read for the key's bytes (in the 8-bit and in the 16-bit form),
// so that no road has to open another part's file in its CAD to know it.
//
// The record of the claims ("Other" / "PartFiles" in the user settings)
// keeps which part each of the last kPartFilesKept names was given to, so
// that the user's next parts are told apart even where no file is looked at
// (CAXA names an element of its scene); the oldest entry goes first. It
// bounds nothing about files: a file is protected by its key, whatever the
// record holds.
//
// Where the part cannot be named in the settings (the file's root is not
// "Set", or it lacks "FileNameForm" or "Other"), no name and no key is
// claimed and the road starts the sequence at the download's own name: a
// name stored in the settings is never taken for a part that was not named.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "cad/clientcfg/clientcfg_export.h"
#include "cad/clientcfg/custom_bom.h"
#include "cad/clientcfg/insert_job.h"
#include "cad/clientcfg/user_settings.h"

namespace clientcfg {

// How a road holds the name its part is saved under.
struct PartNameRule {
  // The name names a file: a name that could not (a folder separator, a
  // wildcard, "..") is refused. CAXA names an element of its scene instead.
  bool namesAFile = true;
  // CATIA takes only names whose ANSI form has no double-byte character.
  bool singleByteOnly = false;
  // UG NX names a part it inserts into an assembly after its download, and
  // only a part it opens on its own by the naming mode.
  bool insertionNamedAfterDownload = false;
};

// The rule of a CAD type; a CAD type out of range has the default rule.
CLIENTCFG_API PartNameRule PartNameRuleOf(int cadType);

// True for a character no file name holds: a control character, a folder
// separator, a drive colon, a wildcard, a quote, an angle bracket, a bar.
CLIENTCFG_API bool IsForbiddenInFileName(wchar_t c);

// False for a name that cannot name a file of the save folder: empty, "." or
// "..", or holding a character IsForbiddenInFileName.
CLIENTCFG_API bool IsUsableFileName(const std::wstring& name);

// The attribute that holds the part's key in the part file.
inline constexpr wchar_t kPartKeyAttribute[] = L"VantorPartKey";
// How many of the key's digits a name of the sequence carries.
inline constexpr size_t kPartKeyInName = 8;
// How many claims the record keeps.
inline constexpr int kPartFilesKept = 64;

// The key of the job's part: 32 hexadecimal digits.
CLIENTCFG_API std::wstring PartKeyOf(const CadInsertInfo& job);

// Whether the file at the path holds the key (false for an empty key or a
// file that cannot be read).
CLIENTCFG_API bool FileHoldsPartKey(const std::wstring& path, const std::wstring& key);

// The attributes a road writes onto the part: the mapped ones, then the
// part's key (when the settings hold one).
CLIENTCFG_API std::vector<BomItem> PartAttributes(std::vector<BomItem> mapped, const CadUserSettings& settings);

// The claim: names the part of an insert job in the plain user settings.
// "Other" / "PartFileName" becomes the first name of its sequence,
// "Other" / "PartKey" its key and, for a CAD that names an inserted part
// after its download, "DownPartName" the first name of the download's
// sequence. The first name is what the chosen naming mode gives this part;
// the download's own name when no name was ever confirmed or the job lacks
// the catalogue texts that the mode takes; the stored FileName itself when
// no mode in the list is chosen. A name the record gave to another part is
// passed over for the next name of the sequence; the same part inserted
// again gets the name it got before. False only when the copy cannot be
// loaded or saved; true, and nothing written, when it cannot be named in.
CLIENTCFG_API bool WritePartFileName(const char* plainPath, int cadType, const CadInsertInfo& job);

// Where a road saves its part, for the name's check.
struct PartFolder {
  std::wstring folder;  // Windows form; empty: no folder is looked at
  // What follows the name in the road's files, each a file-name pattern
  // (".sldprt", ".prt.*" for every version).
  std::vector<std::wstring> extensions;
  // True when the name is taken outside the folder (a model of that name
  // that is not this part in the CAD session). It must hold for finitely
  // many names.
  std::function<bool(const std::wstring& name)> takenElsewhere;
};

// The name a road saves the part of this insertion under, and whether it may.
// A name that is not usable (by the road's PartNameRule) is refused: the
// road shows UnusableFileNameText and keeps the download.
struct PartFileNameChoice {
  std::wstring name;
  bool usable = false;
};
// The first name of the sequence that is free in the folder (the claimed
// name itself without a folder).
CLIENTCFG_API PartFileNameChoice PartFileNameOf(const CadUserSettings& settings, int cadType,
                                                const PartFolder& where = {});
// The name a part inserted after its download is saved under: the first
// name of the download's sequence (from DownPartName) free in the folder.
CLIENTCFG_API std::wstring DownloadFileNameOf(const CadUserSettings& settings, const PartFolder& where = {});

// The message of a refused name: "文件名 "name" 含有特殊字符，无法导入！".
CLIENTCFG_API std::wstring UnusableFileNameText(const std::wstring& name);

}  // namespace clientcfg
