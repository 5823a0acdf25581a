// DET_INV at orders 8, 9 and 10 (determinant and inverse): the literal one-term-at-a-time
// algorithm, the program's version on one thread and with its worker threads, for each vector
// width this processor has; and a plain chain of 3,628,800 dependent additions, the length of
// the order-10 determinant's own chain, which no exact version can beat.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "det_inv_literal.h"
#include "matrix/det_inv.h"
#include "matrix/det_inv_detail.h"

namespace {

using namespace tesmera;
using det_inv_detail::VectorWidth;

VarMatrix seeded_matrix(int n) {
  std::mt19937_64 engine(20240612u + static_cast<unsigned>(n));
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  VarMatrix m{};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m[static_cast<size_t>(i)][static_cast<size_t>(j)] = unit(engine);
  return m;
}

// On a shared machine the other processes only ever slow a run down: the minimum over
// repetitions is the figure to compare.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void check(benchmark::State& state, int16_t status) {
  if (status != kDetOk) state.SkipWithError("unexpected status");
}

// Times `routine` (called as DET_INV is) on the seeded matrix of the order in range(0).
template <typename Routine>
void time_routine(benchmark::State& state, Routine&& routine) {
  const auto n = static_cast<int16_t>(state.range(0));
  const VarMatrix m = seeded_matrix(n);
  double det = 0.0;
  VarMatrix inverse{};
  int16_t status = 0;
  for (auto _ : state) {
    routine(n, m, det, inverse, status);
    benchmark::DoNotOptimize(det);
    benchmark::DoNotOptimize(inverse);
  }
  check(state, status);
}

void BM_DetInvLiteral(benchmark::State& state) { time_routine(state, det_inv_literal); }
// A literal order-10 run takes seconds: a single iteration tells enough.
BENCHMARK(BM_DetInvLiteral)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DetInvLiteral)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// Arguments: order, threads (0 = as DET_INV chooses), width (0 = SSE2, 1 = AVX2).
void BM_DetInv(benchmark::State& state) {
  const auto width = state.range(2) == 1 ? VectorWidth::avx2 : VectorWidth::sse2;
  if (!det_inv_detail::width_supported(width)) {
    state.SkipWithError("vector width not supported here");
    return;
  }
  const unsigned threads = state.range(1) == 0 ? det_inv_detail::default_threads()
                                               : static_cast<unsigned>(state.range(1));
  state.SetLabel(std::string(width == VectorWidth::avx2 ? "avx2 " : "sse2 ") +
                 std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
  time_routine(state, [&](int16_t order, const VarMatrix& m, double& det, VarMatrix& inverse,
                          int16_t& status) {
    det_inv_detail::det_inv_with(order, m, det, inverse, status, threads, width);
  });
}
BENCHMARK(BM_DetInv)
    ->ArgsProduct({{8, 9, 10}, {1, 2, 3, 0}, {0, 1}})
    ->ArgNames({"n", "threads", "avx2"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

// The public entry point, with the width it picks and a thread for each CPU this process may
// use (try it under taskset).
void BM_DET_INV(benchmark::State& state) {
  const unsigned threads = det_inv_detail::default_threads();
  state.SetLabel(std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
  time_routine(state, DET_INV);
}
BENCHMARK(BM_DET_INV)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

// 3,628,800 additions, each waiting for the one before: the order-10 determinant's chain alone.
void BM_AdditionChain(benchmark::State& state) {
  double values[1024];
  for (int i = 0; i < 1024; ++i) values[i] = 1e-3 * (i % 7 + 1);
  for (auto _ : state) {
    double total = 0.0;
    for (int i = 0; i < 3628800; ++i) total += values[i & 1023];
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_AdditionChain)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

}  // namespace
