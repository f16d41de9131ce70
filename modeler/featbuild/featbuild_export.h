// What the featbuild library exports (see platform/base/kvx_export.h).
#pragma once
#include "platform/base/kvx_export.h"

#define FEATBUILD_API KVX_EXPORT
