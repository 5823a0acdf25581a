// Varimax at the largest size, 10 variables by K = 2..10 components of mtcars (the published data
// set of the tests): what the chart window waits for when the rotation is switched on.
#include <benchmark/benchmark.h>

#include <memory>

#include "analysis/analysis_run.h"
#include "analysis/loadings.h"
#include "analysis/varimax.h"
#include "data_set.h"

namespace {

void BM_Varimax_mtcars(benchmark::State& state) {
  auto data = tesmera::testing::state_with(tesmera::testing::published_rows("mtcars"));
  if (tesmera::run_analysis(*data, true).outcome != tesmera::AnalysisOutcome::done) {
    state.SkipWithError("no results");
    return;
  }
  const tesmera::Loadings loadings = tesmera::compute_loadings(*data);
  const int k = static_cast<int>(state.range(0));
  int iterations = 0;
  for (auto _ : state) {
    const tesmera::VarimaxResult result = tesmera::varimax(loadings, k);
    benchmark::DoNotOptimize(result);
    if (result.status != tesmera::VarimaxStatus::converged) state.SkipWithError("not converged");
    iterations = result.iterations;
  }
  state.counters["iterations"] = iterations;
}
BENCHMARK(BM_Varimax_mtcars)->DenseRange(2, 10, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
