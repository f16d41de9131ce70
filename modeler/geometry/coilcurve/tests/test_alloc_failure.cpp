// Builders under failing allocations: the n-th allocation of a call throws,
// for every n until the call no longer allocates that often. Each call must
// then report failure (or succeed) without leaking a curve; the sanitizer's
// leak check at exit sees anything left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "modeler/geometry/coilcurve/CoilCurve.h"
#include "modeler/geometry/coilcurve/tests/curve_check.h"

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
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

// Runs `call` once for every allocation it makes, failing that allocation.
template <class Call>
void failEachAllocation(Call call) {
  for (long n = 0; n < 100000; ++n) {
    g_failed = false;
    g_allocationsLeft = n;
    call();
    g_allocationsLeft = -1;
    if (!g_failed) return;  // the call got through all its allocations
  }
  FAIL() << "the call never finished";
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace coiltest;

TEST(AllocationFailure, CompressionSpring) {
  const StructHelicalSpringData data{1, 10, 5, 30};
  for (bool variant : {false, true}) {
    int succeeded = 0;
    failEachAllocation([&] {
      SpringOut out;
      const bool ok = CoilCurve::HelicalSpring1(&data, variant, &out.coilCircle, out.heights,
                                                out.pitches, out.result, out.endCuts);
      if (ok) ++succeeded;
      EXPECT_EQ(ok, !g_failed);
      if (!ok) {
        EXPECT_EQ(out.result.first, nullptr);
      }
    });
    EXPECT_EQ(succeeded, 1);
  }
}

TEST(AllocationFailure, ExtensionSprings) {
  const StructHelicalSpringData data{1, 10, 10, 50};
  for (bool variant : {false, true}) {
    failEachAllocation([&] {
      SpringOut out;
      const bool ok = CoilCurve::HelicalSpring2(&data, variant, out.result);
      EXPECT_EQ(ok, !g_failed);
      if (!ok) {
        EXPECT_TRUE(out.result.second.empty());
      }
    });
  }
}

TEST(AllocationFailure, NurbsPiecesGiveNull) {
  failEachAllocation([&] {
    double pitch = 0;
    GCPoint end;
    std::unique_ptr<GCNurbCurve> turn(GCNurbCurve::CreateVariablePitchHelixAsNurbs1(
        GCPoint(10, 0, 0), GCPoint(0, 0, 0), 10, 4, 1, pitch, end));
    EXPECT_EQ(turn == nullptr, g_failed);
  });
  failEachAllocation([&] {
    const GCCircle loop(GCPoint(0, 0, 0), GCUnitVector(1, 0, 0), GCUnitVector(0, -1, 0), 5);
    std::unique_ptr<GCNurbCurve> t(GCNurbCurve::CreateInterpolatedCurveNew(
        GCPoint(0, 0, -5), GCPoint(5, 0, 0), loop, GCPoint(0, 0, 0), 4, 0.3, false, false));
    EXPECT_EQ(t == nullptr, g_failed);
  });
}
