// What the textcodec library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define TEXTCODEC_API KVX_EXPORT
