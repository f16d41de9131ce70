// catiadrive: inserts the part of the current insert job into the running
// CATIA.
#pragma once
#include "platform/base/kvx_export.h"

#define CATIADRIVE_API KVX_EXPORT

// 0 inserted (or opened and saved); -2 nothing inserted (no target list, the
// user cancelled, the chosen assembly is gone); 4 CATIA not attached; the
// driver's own result otherwise (-1, 1, 2, 6).
extern "C" CATIADRIVE_API int InsertPartToCatia();
