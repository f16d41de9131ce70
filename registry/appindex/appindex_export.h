// What the appindex library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define APPINDEX_API KVX_EXPORT
