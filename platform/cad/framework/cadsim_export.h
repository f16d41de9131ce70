// What the cadsim library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define CADSIM_API KVX_EXPORT
