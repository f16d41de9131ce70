// A simulated CAD for the host program's tests: it loads an add-in through
// the entry points kvxTestAddinLoad and kvxTestAddinUnload, and keeps what
// the add-in records (TestCadRecord) in its state under "model.records".
#pragma once
#include "platform/base/kvx_export.h"

#define TESTCAD_API KVX_EXPORT

// Appends one JSON value (UTF-8 text) to the records; false when no CAD
// program runs or the text is not JSON.
extern "C" TESTCAD_API bool TestCadRecord(const char* json);

inline constexpr const char* kTestAddinLoad = "kvxTestAddinLoad";
inline constexpr const char* kTestAddinUnload = "kvxTestAddinUnload";
