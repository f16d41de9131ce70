// Time per call and heap allocations per call of every toothgen builder for a
// typical gear, rack or spline. The figures are a baseline for later runs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "modeler/geometry/toothgen/toothgen.h"

namespace {
// Counts every call of the replaced operator new in the process, from any code and not only from
// the builders, so a reading means something only as the difference between two loads.
std::atomic<long> g_allocations{0};
}

// Counting replacements of the global allocation functions; both sides use
// malloc and free, which the compiler cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // The count goes up before malloc is tried, so an allocation that ends in std::bad_alloc is
  // still counted.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // A request for zero bytes asks malloc for one byte. operator new must return a distinct
  // non-null pointer even for size zero, while malloc(0) may return null, which would then throw
  // here.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  // The throwing form of operator new must report failure by throwing std::bad_alloc rather than
  // returning null.
  throw std::bad_alloc();
}
// The plain and sized deletes both hand memory back to free, matching the malloc in operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Deletes each curve the builder handed over, then empties the vector. The vector's own buffer is
// released when the vector goes out of scope inside the timed lambda.
void freeAll(std::vector<GCurve*>& curves) {
  for (GCurve* c : curves) delete c;
  curves.clear();
}

// Runs one builder call per iteration (results deleted inside the loop) and
// reports the allocations of one call, the caller's deletions included.
template <class Call>
void runBuilder(benchmark::State& state, Call call) {
  // Overwritten on each iteration, so the reported counter is the count of the final call, not an
  // average over the run.
  long allocations = 0;
  for (auto _ : state) {
    // Only the call runs between the two loads. The difference therefore covers the builder, the
    // growth of the output vectors and the deletions, which themselves add nothing since operator
    // delete does not count.
    const long before = g_allocations.load(std::memory_order_relaxed);
    const bool ok = call();
    allocations = g_allocations.load(std::memory_order_relaxed) - before;
    // Keeps the call's result observable so the compiler cannot drop the work.
    benchmark::DoNotOptimize(ok);
    // Marks this benchmark's result as an error instead of reporting a timing.
    if (!ok) state.SkipWithError("builder failed");
  }
  // Reported next to the time per call. A builder that allocates the same number of times on every
  // call gives the same figure whatever the iteration count.
  state.counters["allocs"] = static_cast<double>(allocations);
}

void BM_ExterSpurGear(benchmark::State& state) {
  // The design values are built once, outside the timed loop; only the builder call and the
  // cleanup of its outputs are measured.
  const StructSpurGearData d{2, 20, 20, 10, 20};
  runBuilder(state, [&] {
    // Created fresh each iteration, so the vector's growth while the builder fills it is counted
    // on every call.
    std::vector<GCurve*> space;
    // The outputs start as null, so the deletes after a failed call do nothing for slots the
    // builder never wrote.
    GLine* path = nullptr;
    GCircle *tip = nullptr, *bore = nullptr;
    const bool ok = constructStraightExterSpurGear(&d, true, &space, &path, &tip, &bore);
    freeAll(space);
    // The comma operator runs the three deletes in order, left to right.
    delete path, delete tip, delete bore;
    return ok;
  });
}

void BM_HelicalGear(benchmark::State& state) {
  const StructHelicalGearData d{2, 20, 20, 15, true, 10, 20};
  runBuilder(state, [&] {
    std::vector<GCurve*> space;
    GHelix* path = nullptr;
    GCircle *tip = nullptr, *bore = nullptr;
    const bool ok = constructHelicalExterSpurGear(&d, true, &space, &path, &tip, &bore);
    freeAll(space);
    delete path, delete tip, delete bore;
    return ok;
  });
}

void BM_InterSpurGear(benchmark::State& state) {
  const StructSpurGearData d{2, 40, 20, 10, 100};
  runBuilder(state, [&] {
    std::vector<GCurve*> space;
    GLine* path = nullptr;
    GCircle *rim = nullptr, *tip = nullptr;
    const bool ok = constructStraightInterSpurGear(&d, true, &space, &path, &rim, &tip);
    freeAll(space);
    delete path, delete rim, delete tip;
    return ok;
  });
}

void BM_GearRack(benchmark::State& state) {
  // The rack builder fills two curve lists and a vector instead of circles, and both lists are
  // freed after each call.
  const StructGearRackData d{2, 20, 100, 20, 10};
  runBuilder(state, [&] {
    std::vector<GCurve*> space, body;
    GLine* path = nullptr;
    GVector* vec = nullptr;
    const bool ok = constructGearRack(&d, true, &space, &path, &body, &vec);
    freeAll(space), freeAll(body);
    delete path, delete vec;
    return ok;
  });
}

void BM_DoubleCircularGear(benchmark::State& state) {
  const StructDoubleCircularGearData d{2, 30, 20, 20, true, 10, 20, 0.6438, 1.38, 24};
  runBuilder(state, [&] {
    std::vector<GCurve*> space;
    GHelix* path = nullptr;
    GCircle *tip = nullptr, *bore = nullptr;
    const bool ok = constrcutDoubleCircularHelicalGear(&d, true, &space, &path, &tip, &bore);
    freeAll(space);
    delete path, delete tip, delete bore;
    return ok;
  });
}

void BM_StraightBevelGear(benchmark::State& state) {
  const StructBevelGearData d{3, 20, 40, 20, 0, 20};
  runBuilder(state, [&] {
    std::vector<GCurve*> blank, space;
    GVector* axis = nullptr;
    GPoint* apex = nullptr;
    // The bevel builders take no boolean argument, unlike the gear and spline builders above.
    const bool ok = constrcutStraightBevelGear(&d, &blank, &axis, &space, &apex);
    freeAll(blank), freeAll(space);
    delete axis, delete apex;
    return ok;
  });
}

void BM_HelicalBevelGear(benchmark::State& state) {
  const StructHelicalBevelGearData d{3, 20, 40, 20, 0, 30, true, 20};
  runBuilder(state, [&] {
    std::vector<GCurve*> blank, space;
    GVector* axis = nullptr;
    GPoint* apex = nullptr;
    // The helical bevel builder also hands back a tooth trace curve, deleted with the other
    // outputs.
    GCurve* trace = nullptr;
    const bool ok =
        constructHelicalBevelGearWithAxesAtRightAngles(&d, &blank, &axis, &space, &apex, &trace);
    freeAll(blank), freeAll(space);
    delete axis, delete apex, delete trace;
    return ok;
  });
}

void BM_ExterCylinderSpline(benchmark::State& state) {
  const StructExterCylSplineData d{1, 20, 30, 30, 1.0, 1.5, 0.2};
  runBuilder(state, [&] {
    std::vector<GCurve*> space;
    GLine* path = nullptr;
    GCircle* major = nullptr;
    const bool ok = constructStraightExterCylinderSpline(&d, true, &space, &path, &major);
    freeAll(space);
    delete path, delete major;
    return ok;
  });
}

void BM_InterCylinderSpline(benchmark::State& state) {
  const StructInterCylSplineData d{1, 20, 30, 30, 5, 1.0, 1.5, 0.2};
  runBuilder(state, [&] {
    std::vector<GCurve*> space;
    GLine* path = nullptr;
    GCircle *outer = nullptr, *minor = nullptr;
    const bool ok = constructStraightInterCylinderSpline(&d, true, &space, &path, &outer, &minor);
    freeAll(space);
    delete path, delete outer, delete minor;
    return ok;
  });
}

void BM_ExterBevelSpline(benchmark::State& state) {
  const StructExterBevelSplineData d{2, 20, 30, 30};
  runBuilder(state, [&] {
    std::vector<GCurve*> space, cone;
    GLine *path = nullptr, *coneLine = nullptr;
    const bool ok = constructStraightExterBevelSpline(&d, true, &space, &path, &cone, &coneLine);
    freeAll(space), freeAll(cone);
    delete path, delete coneLine;
    return ok;
  });
}

void BM_InterBevelSpline(benchmark::State& state) {
  const StructInterBevelSplineData d{2, 20, 30, 30, 6, 38};
  runBuilder(state, [&] {
    std::vector<GCurve*> space, cone;
    GLine *path = nullptr, *coneLine = nullptr;
    GCircle* outer = nullptr;
    const bool ok =
        constructStraightInterBevelSpline(&d, true, &space, &path, &outer, &cone, &coneLine);
    freeAll(space), freeAll(cone);
    delete path, delete outer, delete coneLine;
    return ok;
  });
}

}  // namespace

// Each builder is registered as its own benchmark, with times printed in microseconds.
BENCHMARK(BM_ExterSpurGear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HelicalGear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterSpurGear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GearRack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoubleCircularGear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StraightBevelGear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HelicalBevelGear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExterCylinderSpline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterCylinderSpline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExterBevelSpline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterBevelSpline)->Unit(benchmark::kMicrosecond);

// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
