// partdesk's folders, all below the program folder (the folder of the
// running program, written with a trailing '\').
#pragma once
#include <string>

struct ClientFolders {
  std::wstring program;   // ends in '\'
  std::wstring icon;      // program + "appIcon\"
  std::wstring cache;     // program + "Cache\"
  std::wstring viewer;    // program + "program"
  std::wstring handOff;   // cache + "eBinderXml"
  std::wstring appInfo;   // cache + "appInfo"
  std::wstring assigned;  // program + "KVXAssign"
  // cache + "unpack": where packages are unpacked before they take their
  // package folder's place. It lies outside the viewer folder, so no package
  // folder (a single name below the viewer folder) can be named like it.
  std::wstring unpack;
  // cache + "locks": the package folders' lock files, one per package
  // folder, named as it is. They lie beside what they guard, so every
  // partdesk of the install takes turns on a package folder, whatever its
  // runtime folder.
  std::wstring locks;
};

// The folders derived from the program folder.
ClientFolders GetClientFolders();
// Places the program folder elsewhere than the running program's folder (a
// host program of the client core, or a test). Empty restores the default.
void SetProgramFolder(const std::wstring& folder);
// Creates the icon, cache, viewer, hand-off and application-information
// folders, in this order, each with its parents; results are ignored.
void MakeClientFolders();
