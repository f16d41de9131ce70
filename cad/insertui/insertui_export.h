// What the insertui library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define INSERTUI_API KVX_EXPORT
