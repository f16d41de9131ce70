// What the utilkit library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define UTILKIT_API KVX_EXPORT
