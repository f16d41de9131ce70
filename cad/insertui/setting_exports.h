// insertui's dialog exports: the settings dialog (CommonFristSetting) and the
// insert-option dialog (CommonInsertSetting). Narrow texts are ANSI (GBK);
// the insert-target names are wide.
#pragma once
#include "cad/insertui/insertui_export.h"

// Runs the settings dialog over the CAD's encrypted user-settings and
// attribute-mapping files. 0 when the user confirmed, else 1. The four part
// texts only compose the file name of the chosen naming mode.
extern "C" INSERTUI_API int CommonFristSetting(const char* userSetXml, const char* customBomXml, int cadType,
                                               const char* partName, const char* configName,
                                               const char* standardCode, const char* mark);

// Asks where the part goes. 0 when the user confirmed: *choice is then the
// caller's own table entry of the chosen target, or null for opening the part
// on its own. 1 when userSetXml or choice is null (nothing shown) or the user
// closed the dialog; *choice is left alone then. At most the first 25 names
// of the table are shown.
extern "C" INSERTUI_API int CommonInsertSetting(int* count, wchar_t** targets, const char* userSetXml,
                                                const char* customBomXml, int cadType, const char* partName,
                                                const char* configName, const char* standardCode,
                                                const char* mark, wchar_t** choice);
