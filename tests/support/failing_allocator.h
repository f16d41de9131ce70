// A global allocator that fails chosen allocations, for tests of code that
// must survive std::bad_alloc without leaking. Linking the
// kvx_failing_allocator object library into a test program replaces the
// program's operator new and delete; such a program runs on its own.
#pragma once

#include <gtest/gtest.h>

namespace kvxtest {

// Makes the allocation after `count` more fail once (0: the next one);
// negative: no allocation fails.
void failAllocationAfter(long count);
// True when the planned failure has happened since the last plan.
bool allocationFailed();

// Runs `call` once for every allocation it makes, failing that allocation
// (the first run fails the first allocation, the next the second, ...), until
// a run gets through all its allocations.
template <class Call>
void failEachAllocation(Call call) {
  for (long n = 0; n < 100000; ++n) {
    failAllocationAfter(n);
    call();
    const bool failed = allocationFailed();
    failAllocationAfter(-1);
    if (!failed) return;  // the call got through all its allocations
  }
  FAIL() << "the call never finished";
}

}  // namespace kvxtest
