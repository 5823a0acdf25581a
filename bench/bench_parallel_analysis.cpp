// Parallel analysis at the largest size, 1000 draws of 1000 samples x 10 variables: on one core
// (what the chart window would wait for without its worker thread) and on all cores.
#include <benchmark/benchmark.h>

#include "analysis/parallel_analysis.h"

namespace {

void BM_ParallelAnalysis_1000x10(benchmark::State& state) {
  tesmera::VarVector variances{};
  for (int v = 1; v <= 10; ++v) variances[static_cast<size_t>(v)] = 0.5 * v;
  tesmera::ParallelAnalysisOptions options;
  options.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto result = tesmera::parallel_analysis(1000, 10, tesmera::kCovariance, variances, options);
    benchmark::DoNotOptimize(result);
    if (result.status != tesmera::AnalysisOutcome::done) state.SkipWithError("not done");
  }
}
// 0 = one thread per hardware thread.
BENCHMARK(BM_ParallelAnalysis_1000x10)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
