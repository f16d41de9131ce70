// What the cipherold library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define CIPHEROLD_API KVX_EXPORT
