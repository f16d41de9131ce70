// Export marker for the shared libraries.
//
// Every shared library is built with hidden symbols (CMake's
// CXX_VISIBILITY_PRESET hidden, inlines hidden): on Linux, same-named symbols
// of two libraries loaded into one process would otherwise interpose each
// other, where on Windows each DLL keeps its own. A library exports only what
// its Windows DLL exported (its extern "C" functions and exported classes) and
// what its sibling deliverables link against, through a macro of its own
// defined from this one in its public header:
//
//   #include "platform/base/kvx_export.h"
//   #define CIPHEROLD_API KVX_EXPORT
//   extern "C" CIPHEROLD_API int encFileA(...);
//   class CIPHEROLD_API MyAES { ... };
#pragma once

#define KVX_EXPORT __attribute__((visibility("default")))
