// What the setupledger library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define SETUPLEDGER_API KVX_EXPORT
