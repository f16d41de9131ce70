// The CAD road's world for a test, in a temporary folder: the special folders
// (KVX_APPDATA, KVX_COMMON_APPDATA, KVX_TEMP, KVX_RUNTIME_DIR), the
// platform's settings file and the registry stand-in's file point into it,
// for this process and for every process it starts; the CAD settings folder
// "CADClientCfg" and the cache folder exist; the insert job and the settings
// files are written as the catalogue side writes them, encrypted containers
// under the settings password. The environment comes back when the road
// ends.
//
// CadRoad is the world alone, for tests that run the road's programs as
// processes of their own (the catalogue program, the host program, the
// launchers). RoadFixture is the same world as a test fixture for a road that
// runs inside the test's process: it adds a fast clock, a scripted user and
// the download, assembly and save folders.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cad/clientcfg/insert_job.h"
#include "tests/support/testsupport.h"

namespace kvxtest {

class CadRoad {
 public:
  CadRoad();
  ~CadRoad();
  CadRoad(const CadRoad&) = delete;
  CadRoad& operator=(const CadRoad&) = delete;

  const TempDir& root() const { return root_; }
  // Windows-form paths of the CAD settings and cache folders.
  std::wstring settingsFolder() const;
  std::wstring cacheFolder() const;
  std::wstring settingsFile(const std::wstring& name) const;  // in the settings folder

  // Writes "IstCADInfo.xml" into the settings folder as a container, as the
  // catalogue side writes it.
  void writeInsertJob(const clientcfg::CadInsertInfo& job) const;
  // Writes a settings file of the settings folder (e.g. L"CatiaUserSet.xml")
  // as a container from its XML text in UTF-8.
  void writeSettingsFile(const std::wstring& name, const std::string& utf8Xml) const;
  // The plain text of a container in the settings folder, in UTF-8.
  std::string readSettingsFile(const std::wstring& name) const;
  // Sets a key of the platform's settings file (KVX_SETTINGS_FILE).
  void setSetting(const std::string& key, const std::string& value);

  // Runs the catalogue program into the road as the demo runs it, with
  // `options` (--cad and what the road needs) and then `more` (a case's
  // own): the road's root is its work folder, the pictures of the dialogs go
  // to "pictures", the CAD's state to "state.json", its output to "out.txt"
  // and "err.txt". The runtime folder is the desktop's too, a scripted user
  // of this process is not passed on, windows are offscreen. Its exit code;
  // nullopt when it has not ended within two minutes.
  std::optional<int> runCatalogue(const std::vector<std::string>& options,
                                  const std::vector<std::string>& more = {}) const;
  // The file names in "pictures", sorted; none when there is no such folder.
  std::vector<std::string> pictures() const;
  // The bytes of a file in the road (e.g. "out.txt"); "" when it cannot be read.
  std::string text(const std::string& name) const;

  // A process registers its windows once, in the runtime folder it has then,
  // and keeps that folder for its life, while each road points the runtime
  // folder at one of its own that goes with the road. A test program whose
  // roads make windows calls this before its first road (in
  // SetUpTestSuite): its windows are then registered in the program's own
  // runtime folder, which lasts as long as the process.
  static void RegisterWindowsOutsideRoads();

  // Encrypts plain bytes into a container at a Windows-form path, and back.
  static void writeContainer(const std::wstring& path, const std::string& plainBytes);
  static std::string readContainer(const std::wstring& path);

 private:
  TempDir root_;
  std::vector<std::unique_ptr<ScopedEnv>> environment_;
  std::vector<std::pair<std::string, std::string>> settings_;
};

// A road inside this process. A road fixture derives from it, installs its
// simulated program in SetUp and uninstalls it in TearDown before calling
// RoadFixture::TearDown.
class RoadFixture : public ::testing::Test {
 protected:
  // A fast clock, no shell opens recorded, the download and assembly
  // folders, and a scripted user who closes the message hints.
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& root() const { return road_.root().path(); }
  std::filesystem::path downloads() const { return root() / "downloads"; }
  std::filesystem::path assemblies() const { return root() / "assemblies"; }
  std::filesystem::path saveFolder() const { return root() / "parts"; }
  static std::wstring Win(const std::filesystem::path& host);

  // Copies a sample model of the catalogue stand-in into the download
  // folder, under `as` when given; its host path.
  std::filesystem::path Download(const std::string& sample, const std::string& as = {}) const;
  // The sample bolt (STEP), copied into the download folder under `as`.
  static constexpr const char* kBolt = "GB_T_5782_M8x40.stp";
  std::filesystem::path DownloadBolt(const std::string& as) const { return Download(kBolt, as); }

  // The scripted user answers the insert-option dialog: 0 opens the part on
  // its own, n > 0 inserts it into the n-th listed assembly.
  static void ChooseTarget(int position);

 public:
  // The catalogue fields of a part the roads insert.
  struct CataloguePart {
    const wchar_t* partId;
    const wchar_t* partName;
    const wchar_t* configName;
    const wchar_t* standardCode;
    const wchar_t* mark;
  };
  static constexpr CataloguePart kCapScrew{L"100482", L"内六角圆柱头螺钉", L"M8x20", L"GB70", L"M8x20"};
  static constexpr CataloguePart kHexNut{L"100483", L"六角螺母", L"M8", L"GB6170", L"M8"};
  // The job the catalogue side writes for `part` downloaded to `download`,
  // for the CAD program of `cadName`, `program` and `progId`; the other
  // fields as `base` has them.
  static clientcfg::CadInsertInfo Job(const CataloguePart& part, const wchar_t* cadName,
                                      const std::filesystem::path& download, const wchar_t* program,
                                      const wchar_t* progId, clientcfg::CadInsertInfo base = {});

  // The naming road: a first part, a second, different part, then the first
  // part again, into one assembly, the settings not confirmed in between:
  // never confirmed, confirmed for the first part, or under a naming that
  // gives the second part no name (its job lacks the chosen mode's texts) or
  // cannot tell it from the first (a mode of fixed texts, a stored name and
  // no mode picked). Each part keeps a file of its own, the first part the
  // name the user chose; the first part inserted again reuses its file.
  static constexpr CataloguePart kBarePart{L"100490", L"", L"", L"", L""};
  struct NamingCase {
    const char* name;
    int chooseNumber;              // the chosen mode; 4 is a mode of fixed texts giving "A-XYZ"
    std::wstring fileName;         // the name stored at the last confirmation ("" never confirmed)
    CataloguePart second;          // the first part is kCapScrew, downloaded as "GB70_M8x20"
    std::string secondDownload;    // the second part's download, without extension
    std::wstring first, secondName;  // the names the two parts are saved under
  };
  static std::vector<NamingCase> NamingCases();
  // The scripted user answers the insert-option dialog as ChooseTarget does,
  // after opening the settings from it, picking the naming mode at
  // `modeIndex` (from 0) on the naming page and confirming.
  static void ChooseTargetAfterPickingMode(int position, int modeIndex);
  // The shared save folder: before a part (kHexNut) is inserted under the
  // fixed-text naming (NamingCases' mode 4, "A-XYZ"), the folder holds a file
  // of that name: another part's (kCapScrew, inserted by another user, whose
  // settings and record this user does not have), a file of unknown content
  // (saved before parts carried keys, copied in), or this same part's
  // (inserted before the user's settings were reset). Another part's or an
  // unknown file stays whole, byte for byte, and the part gets a file of its
  // own under its download's name; this part's file is used again. A folder
  // at the name (holding a file) stays as it is, and the part is saved under
  // its download's name too.
  enum class InFolder { AnotherPart, Unknown, ThisPart, Folder };
  struct SharedFolderCase {
    const char* name;
    InFolder before;
  };
  static std::vector<SharedFolderCase> SharedFolderCases();
  // Makes the folder hold what the case says at `named`, the path of the
  // part's file under the name: `insert`, the road's own insertion, puts
  // kCapScrew (downloaded as "GB70_M8x20") or kHexNut (downloaded as
  // "GB6170_M8") under the name; `unknown` writes a file of unknown content
  // there; a folder holding one file is made there.
  using Insertion = std::function<void(const CataloguePart& part, const std::string& download)>;
  static void PlaceBefore(const SharedFolderCase& c, const std::filesystem::path& named, const Insertion& insert,
                          const std::function<void()>& unknown);
  // What lies at the path, to compare before and after: a file's bytes, a
  // folder's entries with their bytes, "" where nothing is.
  static std::string Snapshot(const std::filesystem::path& path);
  // The names of the files in the folder with the extension (".stp"), sorted.
  static std::vector<std::string> FilesOfExtension(const std::filesystem::path& folder, const std::string& extension);
  static NamingCase FixedTextNaming() { return NamingCases()[3]; }

  // Stores the case's naming in a user-settings file as the settings dialog
  // stores it, mode 4 added to the list first; a case never confirmed leaves
  // the file as it is.
  static void StoreNaming(const std::wstring& userSetPath, int cadType, const NamingCase& c);

 protected:
  // The entries of a simulated program's call log that start with `prefix`.
  static std::vector<std::string> StartingWith(const std::vector<std::string>& calls, const std::string& prefix);

  static std::vector<std::string> DialogClasses();
  static std::vector<std::wstring> MessageTexts();

  CadRoad road_;
};

}  // namespace kvxtest
