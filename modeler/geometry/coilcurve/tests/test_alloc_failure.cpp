// Builders under failing allocations: the n-th allocation of a call throws,
// for every n until the call no longer allocates that often. Each call must
// then report failure (or succeed) without leaking a curve; the sanitizer's
// leak check at exit sees anything left behind.
#include <gtest/gtest.h>

#include <memory>

#include "modeler/geometry/coilcurve/CoilCurve.h"
#include "modeler/geometry/coilcurve/tests/curve_check.h"
#include "tests/support/failing_allocator.h"

using kvxtest::failEachAllocation;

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
      EXPECT_EQ(ok, !kvxtest::allocationFailed());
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
      EXPECT_EQ(ok, !kvxtest::allocationFailed());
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
    EXPECT_EQ(turn == nullptr, kvxtest::allocationFailed());
  });
  failEachAllocation([&] {
    const GCCircle loop(GCPoint(0, 0, 0), GCUnitVector(1, 0, 0), GCUnitVector(0, -1, 0), 5);
    std::unique_ptr<GCNurbCurve> t(GCNurbCurve::CreateInterpolatedCurveNew(
        GCPoint(0, 0, -5), GCPoint(5, 0, 0), loop, GCPoint(0, 0, 0), 4, 0.3, false, false));
    EXPECT_EQ(t == nullptr, kvxtest::allocationFailed());
  });
}
