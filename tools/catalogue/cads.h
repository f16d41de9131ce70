// The per-CAD parts of the roads, which the table in cad_table.cpp joins:
// the simulated CADs in this process (cads_inprocess.cpp) and the CADs in
// the host program (cads_host.cpp).
#pragma once
#include "tools/catalogue/road.h"

namespace catalogue {

// The simulated CADs in this process as the catalogue's job names them.
inline constexpr const wchar_t* kCatiaProgId = L"CATIA.Application";
inline constexpr const wchar_t* kCatiaProgram = L"C:\\CAD\\CATIA\\bin\\catia.exe";
inline constexpr const wchar_t* kInventorProgId = L"Inventor.Application";
inline constexpr const wchar_t* kInventorProgram = L"C:\\CAD\\Inventor\\Bin\\Inventor.exe";
inline constexpr const wchar_t* kSolidWorksProgId = L"SldWorks.Application";
inline constexpr const wchar_t* kSolidWorksProgram = L"C:\\CAD\\SolidWorks\\SLDWORKS.exe";

extern const InProcessCad kCatiaRoad;
extern const InProcessCad kInventorRoad;
extern const InProcessCad kSolidWorksRoad;

extern const HostCad kAcadRoad;
extern const HostCad kCaxaRoad;
extern const HostCad kNxRoad;
extern const HostCad kProeRoad;

}  // namespace catalogue
