// swdrive: inserts the part of the current insert job into the running
// SolidWorks, making it locally from a model XML when the job asks for it.
#pragma once
#include "platform/base/kvx_export.h"

#define SWDRIVE_API KVX_EXPORT

// 0 inserted or opened; -2 nothing inserted (no target list, the user
// cancelled, the chosen assembly could not be activated); 4 SolidWorks not
// attached; 8 the modelling package is missing or could not be installed;
// the driver's own result otherwise (-1, 1, 2 or 3); -1 an unexpected failure.
extern "C" SWDRIVE_API int InsertPartToSw();
