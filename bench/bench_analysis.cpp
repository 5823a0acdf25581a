// The whole analysis computation at the largest size, 1000 samples x 10 variables, with the
// program's DET_INV and beside it with the literal one-term-at-a-time expansion; and without any
// determinant, to show what the rest of the run costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>

#include "analysis/analysis_run.h"
#include "core/table_index.h"
#include "det_inv_literal.h"
#include "matrix/det_inv.h"

namespace {

using namespace tesmera;

// Seeded data with three shared factors, so the matrices are far from diagonal.
std::unique_ptr<AnalysisState> seeded_state() {
  auto st = std::make_unique<AnalysisState>();
  std::mt19937_64 engine(20240611);
  auto uniform = [&] { return static_cast<double>(engine() >> 11) * 0x1p-53; };
  st->sample_count = kMaxSamples;
  st->var_count = kMaxVars;
  st->data_state = kHasData;
  for (int s = 1; s <= kMaxSamples; ++s) {
    const double f1 = uniform();
    const double f2 = uniform();
    const double f3 = uniform();
    for (int v = 1; v <= kMaxVars; ++v)
      st->x_raw[ix(s)][ix(v)] =
          5.0 + v * f1 + (v * 3 % 7) * f2 + (v * 5 % 11) * 0.5 * f3 + uniform();
  }
  return st;
}

// Passes every matrix, so that only the rest of the run is measured.
void no_determinant(int16_t, const VarMatrix&, double& det, VarMatrix&, int16_t& status) {
  det = 1.0;
  status = 0;
}

void BM_analysis(benchmark::State& bench, DeterminantRoutine determinant, bool correlation) {
  const auto st = seeded_state();
  AnalysisRun run;
  for (auto _ : bench) {
    run = run_analysis(*st, correlation, determinant);
    benchmark::DoNotOptimize(st->pc_score[1][1]);
    if (run.outcome != AnalysisOutcome::done) {
      bench.SkipWithError("the run was refused");
      break;
    }
  }
  bench.counters["rotations"] = run.solver.rotations;
}

BENCHMARK_CAPTURE(BM_analysis, covariance_fast, DET_INV, false)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_analysis, correlation_fast, DET_INV, true)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_analysis, covariance_literal, det_inv_literal, false)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_analysis, correlation_literal, det_inv_literal, true)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_analysis, covariance_no_determinant, no_determinant, false)
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_analysis, correlation_no_determinant, no_determinant, true)
    ->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
