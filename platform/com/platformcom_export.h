// What the platformcom library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define PLATFORMCOM_API KVX_EXPORT
