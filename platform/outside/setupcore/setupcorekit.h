// Helpers of the installer stand-in, in a library of their own beside it.
#pragma once

#include "platform/outside/setupcore/setupcore_export.h"

// Records one call of the installer and holds it while the test asks:
//   KVX_SETUPCORE_RECORD   file to which one line "<what> <pid>" is appended
//   KVX_SETUPCORE_RELEASE  the call returns once this file exists (at most
//                          60 seconds), so a test can keep an installer running
extern "C" SETUPCOREKIT_API int setupcoreRecordCall(const char* what);
