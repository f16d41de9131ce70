// What the platformskin library exports (see platform/base/kvx_export.h):
// the skin kit's classes, which the client's own controls derive from.
#pragma once
#include "platform/base/kvx_export.h"

#define PLATFORMSKIN_API KVX_EXPORT
