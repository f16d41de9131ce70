// The catalogue side of an insertion, outside the system: it writes the
// insert job "IstCADInfo.xml" (through clientcfg's writer) and the CAD's
// settings files into the CAD settings folder, each as an encrypted container under the settings
// password, before it calls a driver or starts a launcher.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "cad/clientcfg/insert_job.h"
#include "cad/clientcfg/user_settings.h"

namespace catalogue {

// What the user chose in the settings before this insertion.
struct UserSettings {
  int cadType = 6;
  std::wstring saveType = L"LocalAssembly";  // "LocalAssembly", "CustomLocal", "CustomNet"
  std::wstring saveFolder;                   // "SaveAdd"
  std::wstring fileName;                     // empty: never confirmed ("uninitialized ")
  int chooseNumber = 2;
  bool firstRun = false;                     // the first-run key still says "Yes"
  // The new file's defaults, under what the fields above set: the ones
  // insertui and the drivers make, or an add-in's own.
  clientcfg::UserSetDefaults defaults = clientcfg::kSharedUserSetDefaults;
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

// The insert job is the system's record (clientcfg::CadInsertInfo), written by
// clientcfg::WriteInsertJob. The settings files below are each written as
// plain XML into a working copy and encrypted over the file; false when any
// step failed.
bool WriteUserSettings(const std::wstring& path, const UserSettings& settings);
bool WriteAttributeMapping(const std::wstring& path, const std::vector<Attribute>& attributes);

}  // namespace catalogue
