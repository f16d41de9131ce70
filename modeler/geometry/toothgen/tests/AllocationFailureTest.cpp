// Builders under failing allocations: the n-th allocation of a call throws,
// for every n until the call no longer allocates that often. Whatever a
// builder handed out before the failure belongs to the caller, who deletes
// it; nothing else may be left behind (the sanitizer's leak check at exit
// sees any curve that was lost on the way out).
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

#include "modeler/geometry/toothgen/toothgen.h"
#include "tests/support/failing_allocator.h"

namespace {

// Every output slot a builder may write, deleted after each call.
struct Outputs {
  std::vector<GCurve*> list1, list2, list3;
  GCurve* curve = nullptr;
  GLine* line = nullptr;
  GLine* line2 = nullptr;
  GHelix* helix = nullptr;
  GCircle* circle1 = nullptr;
  GCircle* circle2 = nullptr;
  GVector* vector = nullptr;
  GPoint* point = nullptr;

  ~Outputs() {
    for (auto* list : {&list1, &list2, &list3}) {
      for (GCurve* c : *list) delete c;
    }
    delete curve, delete line, delete line2, delete helix;
    delete circle1, delete circle2, delete vector, delete point;
  }
};

// Runs the builder once for every allocation it makes, failing that one.
// The builder reports the failure by throwing std::bad_alloc; a call that
// got through all its allocations must succeed.
void failEachAllocation(const std::function<bool(Outputs&)>& call) {
  for (long n = 0; n < 100000; ++n) {
    bool threw = false, ok = false, failed = false;
    {
      // The lists start without room: a builder grows them as it hands
      // its curves over.
      Outputs out;
      kvxtest::failAllocationAfter(n);
      try {
        ok = call(out);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      failed = kvxtest::allocationFailed();
      kvxtest::failAllocationAfter(-1);
    }
    EXPECT_EQ(threw, failed) << "allocation " << n;
    if (!failed) {
      EXPECT_TRUE(ok);
      return;
    }
  }
  FAIL() << "the call never finished";
}

}  // namespace

TEST(AllocationFailure, GearBuildersLoseNoCurve) {
  const StructSpurGearData spur{2, 20, 20, 10, 20};
  const StructSpurGearData ring{2, 40, 20, 10, 100};
  const StructHelicalGearData helical{2, 20, 20, 15, true, 10, 20};
  const StructGearRackData rack{2, 20, 100, 20, 10};
  const StructDoubleCircularGearData arcs{2, 30, 20, 20, true, 10, 20, 0.6438, 1.38, 24};
  failEachAllocation([&](Outputs& o) {
    return constructStraightExterSpurGear(&spur, true, &o.list1, &o.line, &o.circle1, &o.circle2);
  });
  failEachAllocation([&](Outputs& o) {
    return constructStraightInterSpurGear(&ring, true, &o.list1, &o.line, &o.circle1, &o.circle2);
  });
  failEachAllocation([&](Outputs& o) {
    return constructHelicalExterSpurGear(&helical, true, &o.list1, &o.helix, &o.circle1,
                                         &o.circle2);
  });
  failEachAllocation([&](Outputs& o) {
    return constructGearRack(&rack, true, &o.list1, &o.line, &o.list2, &o.vector);
  });
  failEachAllocation([&](Outputs& o) {
    return constrcutDoubleCircularHelicalGear(&arcs, true, &o.list1, &o.helix, &o.circle1,
                                              &o.circle2);
  });
}

TEST(AllocationFailure, BevelAndSplineBuildersLoseNoCurve) {
  const StructBevelGearData bevel{3, 20, 40, 20, 0, 20};
  const StructHelicalBevelGearData helicalBevel{3, 20, 40, 20, 0, 30, true, 20};
  const StructExterCylSplineData shaft{1, 20, 30, 30, 1.0, 1.5, 0.2};
  const StructInterCylSplineData hub{1, 20, 30, 30, 5, 1.5, 1.0, 0.2};
  const StructExterBevelSplineData coneShaft{2, 20, 30, 30};
  const StructInterBevelSplineData coneHub{2, 20, 30, 30, 6, 38};
  failEachAllocation([&](Outputs& o) {
    return constrcutStraightBevelGear(&bevel, &o.list1, &o.vector, &o.list2, &o.point);
  });
  failEachAllocation([&](Outputs& o) {
    return constructHelicalBevelGearWithAxesAtRightAngles(&helicalBevel, &o.list1, &o.vector,
                                                          &o.list2, &o.point, &o.curve);
  });
  failEachAllocation([&](Outputs& o) {
    return constructStraightExterCylinderSpline(&shaft, true, &o.list1, &o.line, &o.circle1);
  });
  failEachAllocation([&](Outputs& o) {
    return constructStraightInterCylinderSpline(&hub, true, &o.list1, &o.line, &o.circle1,
                                                &o.circle2);
  });
  failEachAllocation([&](Outputs& o) {
    return constructStraightExterBevelSpline(&coneShaft, true, &o.list1, &o.line, &o.list2,
                                             &o.line2);
  });
  failEachAllocation([&](Outputs& o) {
    return constructStraightInterBevelSpline(&coneHub, true, &o.list1, &o.line, &o.circle1,
                                             &o.list2, &o.line2);
  });
}
