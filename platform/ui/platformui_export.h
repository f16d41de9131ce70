// What the platformui library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define PLATFORMUI_API KVX_EXPORT
