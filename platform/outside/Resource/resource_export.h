// What the Resource library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define RESOURCE_API KVX_EXPORT
