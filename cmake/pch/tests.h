// The headers nearly every test file includes, compiled once per build into
// the test programs' shared precompiled header (cmake/kvx_precompiled.cmake):
// parsing them took about half of a test file's compile time. Test files
// still include what they use themselves, so that a build without the
// precompiled header (GCC) compiles them the same.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmake/pch/plain.h"
