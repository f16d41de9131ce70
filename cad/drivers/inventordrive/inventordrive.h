// inventordrive: inserts the part of the current insert job into the running
// Inventor.
#pragma once
#include "platform/base/kvx_export.h"

#define INVENTORDRIVE_API KVX_EXPORT

// 0 inserted (or opened and saved); -2 nothing inserted (no target list, the
// user cancelled, the chosen assembly is gone); 4 Inventor not attached; the
// driver's own result otherwise (1 failed, 2 target assembly never saved,
// 6 download missing or not copied); -1 an unexpected COM error.
extern "C" INVENTORDRIVE_API int InsertPartToIvt();
