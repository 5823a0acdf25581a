// The parallel-analysis line: at the exact engine's largest size, 1000 draws of 1000 samples x
// 10 variables (both kinds), and a wide table, 1,000,000 samples x 200 variables (125 draws),
// on one thread (what the chart window would wait for without its worker thread, and a run on
// one CPU) and on all the process may use.
#include <benchmark/benchmark.h>

#include "analysis/parallel_analysis.h"
#include "analysis/parallel_wishart.h"

namespace {

// Arguments: threads (0 = one per usable CPU), correlation (0 or 1).
void BM_ParallelAnalysis_1000x10(benchmark::State& state) {
  tesmera::VarVector variances{};
  for (int v = 1; v <= 10; ++v) variances[static_cast<size_t>(v)] = 0.5 * v;
  tesmera::ParallelAnalysisOptions options;
  options.threads = static_cast<int>(state.range(0));
  const int16_t kind = state.range(1) != 0 ? tesmera::kCorrelation : tesmera::kCovariance;
  for (auto _ : state) {
    auto result = tesmera::parallel_analysis(1000, 10, kind, variances, options);
    benchmark::DoNotOptimize(result);
    if (result.status != tesmera::AnalysisOutcome::done) state.SkipWithError("not done");
  }
}
BENCHMARK(BM_ParallelAnalysis_1000x10)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ParallelAnalysis_1e6x200(benchmark::State& state) {
  const int n = 200;
  tesmera::ParallelAnalysisOptions options;
  options.threads = static_cast<int>(state.range(0));
  std::vector<double> variances(n, 1.0);
  for (auto _ : state) {
    auto result = tesmera::parallel_analysis_line(1000000, n, true, variances, options);
    benchmark::DoNotOptimize(result);
    if (result.status != tesmera::AnalysisOutcome::done) state.SkipWithError("not done");
  }
}
BENCHMARK(BM_ParallelAnalysis_1e6x200)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
