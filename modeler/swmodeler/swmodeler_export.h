// What the swmodeler library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define SWMODELER_API KVX_EXPORT
