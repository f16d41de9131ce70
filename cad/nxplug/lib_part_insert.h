// The insertion of a downloaded catalogue part into UG NX, once the message
// window has chosen what to do: InsertLibPart adds it as a component of the
// work part at a point the user picks, OpenLibPart opens it on its own. Both
// turn a STEP download into an NX part file first, write the catalogue
// attributes of the user's attribute mapping as string attributes of the
// part and save it. Every NX call is made inside the caller's NX session.
#pragma once
#include <string>
#include <vector>

#include "cad/clientcfg/custom_bom.h"
#include "cad/clientcfg/user_settings.h"
#include "platform/cad/nx/nx_open.h"

namespace nxplug {

// Result codes of InsertLibPart and OpenLibPart.
enum InsertResult : int {
  kInsertDone = 0,
  kWorkPartIsCatalogue = 1,   // the work part is a catalogue part
  kNoWorkPartFolder = 2,      // save type LocalAssembly, the work part has no folder
  kConversionFailed = 3,      // STEP conversion failed or gave no part file
  kDownloadMissing = 6,
  kSaveFolderMissing = 7,     // the save folder is missing or cannot take the file
  kNothingPlaced = -2,        // (open) a part of that name is loaded, NX refused it;
                              // (insert) the point dialog was cancelled
};

// Adds the downloaded part to the work part.
int InsertLibPart(const char* customBomPath, const char* userSetPath);
// Opens the downloaded part on its own.
int OpenLibPart(const char* userSetPath, const char* customBomPath);

// True when the part owning the object (its prototype's, for an occurrence)
// carries the string attribute "零件ID" or "PARTID".
bool Check_if_ours_part(tag_t object);
// 1 after a conversion (partPath then holds the part file's path) or when
// the part file existed already; 0 when the STEP file is missing or NX
// could not open it (the STEP file is then kept and nothing is saved).
int ConvertStepFileToPart(std::wstring& partPath, std::wstring stepPath);
// 1 when the part was added (*part its loaded part, null when NX did not
// load it); 0 when the user left the point dialog without a point.
int Insert_to_assem(tag_t parent, std::wstring partPath, tag_t* part);
// Sets one string attribute per item and saves the part alone.
int AssignPartAttributes(tag_t part, std::vector<clientcfg::BomItem> attributes);
// The work part's folder; false when its file name has none.
bool GetWorkPartFolder(std::wstring& folder);

// The instance name of a part file: its name without folder and extension,
// cut to its first 28 characters when it is longer than 30.
std::wstring InstanceNameOf(const std::wstring& partPath);

}  // namespace nxplug
