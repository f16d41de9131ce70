// Export marker of the toothgen library: classes are exported with all their
// members, the builders as plain unmangled functions.
#pragma once

#define TOOTHGEN_API __attribute__((visibility("default")))
