// The catalogue side of an insertion, outside the system: it writes the
// insert job "IstCADInfo.xml" and the CAD's settings files into the CAD
// settings folder, each as an encrypted container under the settings
// password, before it calls a driver or starts a launcher.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace catalogue {

struct PartJob {
  std::wstring cadName;       // "CATIA", ...
  std::wstring dllPath;       // the modelling package (SolidWorks only)
  bool localMake = false;     // written as "Yes" or "No"
  std::wstring downPath;      // the downloaded model file
  std::wstring exeIndex;      // the program that starts the CAD
  std::wstring progId;
  std::wstring partId;
  std::wstring partName, configName, standardCode, mark;
  std::vector<std::pair<std::wstring, std::wstring>> parameters;
};

// What the user chose in the settings before this insertion.
struct UserSettings {
  int cadType = 6;
  std::wstring saveType = L"LocalAssembly";  // "LocalAssembly", "CustomLocal", "CustomNet"
  std::wstring saveFolder;                   // "SaveAdd"
  std::wstring fileName;                     // empty: never confirmed ("uninitialized ")
  int chooseNumber = 2;
  bool firstRun = false;                     // the first-run key still says "Yes"
};

struct Attribute {
  std::wstring deName, cusName, value;
};

// The Windows form of a host path, and the folder this program runs from.
std::wstring WindowsPath(const std::filesystem::path& host);
std::filesystem::path ProgramFolder();

// Copies the catalogue's model file into <work>/downloads, where a download
// would leave it. Empty, with the reason on standard error, when it fails.
std::filesystem::path CopyDownload(const std::filesystem::path& work, const std::filesystem::path& source);

// The CAD settings folder's file of that name.
std::wstring SettingsFilePath(const std::wstring& fileName);

// Each writes the plain XML into its working copy and encrypts it over the
// file; false when any step failed.
bool WriteInsertJob(const PartJob& job);
bool WriteUserSettings(const std::wstring& path, const UserSettings& settings);
bool WriteAttributeMapping(const std::wstring& path, const std::vector<Attribute>& attributes);

}  // namespace catalogue
