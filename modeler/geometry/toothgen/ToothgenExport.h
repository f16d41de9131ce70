// What the toothgen library exports (see platform/base/kvx_export.h): classes
// with all their members, the builders as plain unmangled functions.
#pragma once
#include "platform/base/kvx_export.h"

#define TOOTHGEN_API KVX_EXPORT
