// What the platformwin library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define PLATFORMWIN_API KVX_EXPORT
