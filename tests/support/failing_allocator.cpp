/*
 * Replaces the global operator new and delete with malloc and free behind a countdown.
 * failAllocationAfter arms it, allocate throws std::bad_alloc once the count reaches zero and then
 * disarms, and allocationFailed reports whether that happened.
 */
#include "tests/support/failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations left before one fails; negative: never fail.
long g_allocationsLeft = -1;
bool g_failed = false;

void* allocate(std::size_t size) {
  if (g_allocationsLeft == 0) {
    g_failed = true;
    g_allocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (g_allocationsLeft > 0) --g_allocationsLeft;
  // A zero-byte request asks malloc for 1 byte, so each new gets a distinct non-null pointer.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace kvxtest {

void failAllocationAfter(long count) {
  g_failed = false;
  g_allocationsLeft = count;
}

bool allocationFailed() { return g_failed; }

}  // namespace kvxtest

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
