// What the clientcfg library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define CLIENTCFG_API KVX_EXPORT
