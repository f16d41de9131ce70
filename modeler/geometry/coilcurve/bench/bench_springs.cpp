// Time of the spring path builders and of their NURBS pieces, including the
// deletion of everything they hand out (as the spring record does).
#include <benchmark/benchmark.h>

#include "modeler/geometry/coilcurve/CoilCurve.h"

namespace {

// Deletes the profile and every path curve, then empties the pair so that a second call deletes
// nothing twice.
void freeAll(HelicalSpringResult& result) {
  delete result.first;
  for (GCCurve* c : result.second) delete c;
  result = HelicalSpringResult(nullptr, {});
}

void BM_HelicalSpring1(benchmark::State& state) {
  const double coils = static_cast<double>(state.range(0));
  // Wire 1, mean diameter 10, free length six times the coil count. range(0) sets the coils and
  // range(1) picks the variant.
  const StructHelicalSpringData data{1, 10, coils, 6.0 * coils};
  const bool variant = state.range(1) != 0;
  for (auto _ : state) {
    GCCurve* coil = nullptr;
    std::vector<double> heights, pitches;
    HelicalSpringResult result(nullptr, {});
    std::vector<GCCurve*> cuts;
    const bool ok =
        CoilCurve::HelicalSpring1(&data, variant, &coil, heights, pitches, result, cuts);
    benchmark::DoNotOptimize(ok);
    // The coil circle and end cuts are handed out apart from the result, so they are freed
    // separately, inside the timed loop.
    delete coil;
    freeAll(result);
    for (GCCurve* c : cuts) delete c;
  }
}
BENCHMARK(BM_HelicalSpring1)->Args({5, 0})->Args({5, 1})->Args({50, 1});

void BM_HelicalSpring2(benchmark::State& state) {
  const StructHelicalSpringData data{1, 10, 10, 50};
  const bool variant = state.range(0) != 0;
  for (auto _ : state) {
    HelicalSpringResult result(nullptr, {});
    // A nonzero variant goes through Helical.
    const bool ok = CoilCurve::HelicalSpring2(&data, variant, result);
    benchmark::DoNotOptimize(ok);
    freeAll(result);
  }
}
BENCHMARK(BM_HelicalSpring2)->Arg(0)->Arg(1);

// A long changing-pitch section: many nine-point turns.
void BM_VariablePitchHelix(benchmark::State& state) {
  const double turns = static_cast<double>(state.range(0));
  for (auto _ : state) {
    GCPoint end;
    std::vector<GCNurbCurve*> pieces = CoilCurve::CreateVariablePitchHelix(
        GCPoint(0, 0, 0), GCPoint(10, 0, 0), 10, 0, 3 * turns + 0.7, 2, 4, end);
    benchmark::DoNotOptimize(pieces.data());
    for (GCNurbCurve* p : pieces) delete p;
  }
}
BENCHMARK(BM_VariablePitchHelix)->Arg(1)->Arg(100);

}  // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
