// What the CoilCurve library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define COILCURVE_API KVX_EXPORT
