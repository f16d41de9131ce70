// What the setupcore and setupcorekit libraries export (see
// platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define SETUPCORE_API KVX_EXPORT
#define SETUPCOREKIT_API KVX_EXPORT
