// What the platformbase library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define PLATFORMBASE_API KVX_EXPORT
