// The headers nearly every test file includes, compiled once per build into
// the test programs' shared precompiled header (cmake/kvx_precompiled.cmake):
// parsing them took about half of a test file's compile time. Test files
// still include what they use themselves, so that a build without the
// precompiled header (GCC) compiles them the same.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
