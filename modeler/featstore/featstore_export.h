// What the featstore library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define FEATSTORE_API KVX_EXPORT
