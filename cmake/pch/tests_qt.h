// The test programs' precompiled header with the Qt headers of
// cmake/pch/qt.h, for the test programs that use Qt widgets
// (cmake/kvx_precompiled.cmake).
#include "cmake/pch/qt.h"
#include "cmake/pch/tests.h"
