// The supported CAD systems (CadType) and their names, first-run keys and
// settings file names.
#pragma once

#include "cad/clientcfg/clientcfg_export.h"

namespace clientcfg {

// 1 SolidWorks (also any number outside 2 to 7), 2 ProE, 3 Inventor, 4 UG,
// 5 CAXA, 6 CATIA, 7 AutoCAD.
enum CadTypeValue : int {
  kCadSolidWorks = 1,
  kCadProE = 2,
  kCadInventor = 3,
  kCadUG = 4,
  kCadCAXA = 5,
  kCadCATIA = 6,
  kCadAutoCAD = 7,
};

struct CadTypeNames {
  const char* cadName;      // names the CAD's naming element in the user settings
  const char* firstRunKey;  // names the key under "CADIsFirst"
};
CLIENTCFG_API CadTypeNames CadTypeName(int cadType);

// The CAD's two settings files in the CAD settings folder. Each component
// binds its own; they are not derived from the CAD name.
struct CadSettingsFiles {
  const wchar_t* userSetFile;
  const wchar_t* customBomFile;
};
CLIENTCFG_API CadSettingsFiles CadSettingsFileNames(int cadType);

}  // namespace clientcfg
