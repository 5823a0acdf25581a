// The large engine: the parse of a table in MB/s with 1, 2, 4 and 8 threads (the per-thread
// figure is the "MB/s/thread" counter), the two ways to read a number (the standard library's
// from_chars and fast_float), the whole engine from bytes to eigenpairs, and the eigen solvers
// at the orders the engine takes (the tables' one-sided Jacobi on a Cholesky factor beside the
// two-sided cyclic Jacobi it replaced), on one thread and on every usable CPU. The data are made here, seeded.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#if __has_include(<fast_float/fast_float.h>)
#include <fast_float/fast_float.h>
#define TESMERA_HAVE_FAST_FLOAT 1
#endif
#include <random>
#include <string>
#include <vector>

#include "large/comoment_kernel.h"
#include "large/large_analysis.h"
#include "large/large_table.h"
#include "matrix/cholesky_jacobi.h"
#include "matrix/jacobi_cyclic.h"
#include "matrix/usable_cpus.h"

namespace {

using namespace tesmera::large;
using tesmera::jacobi_cyclic;

// rows x cols values with 10 significant digits, a header v1..vn, as the benchmark script's.
const std::string& table_text(std::size_t rows, std::size_t cols) {
  // One table is cached per process. The parse and whole-engine benchmarks ask for the same 200000
  // x 20 text, so it is generated once, outside their timed loops. A call with another size would
  // rebuild the same string and so change what earlier references see.
  static std::string text;
  static std::size_t made_rows = 0;
  static std::size_t made_cols = 0;
  if (made_rows == rows && made_cols == cols) return text;
  text.clear();
  std::mt19937_64 engine(20240611);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (std::size_t c = 0; c < cols; ++c) text += (c > 0 ? ",v" : "v") + std::to_string(c + 1);
  text += '\n';
  char buf[40];
  for (std::size_t r = 0; r < rows; ++r) {
    const double common = normal(engine);
    for (std::size_t c = 0; c < cols; ++c) {
      // Each column is a shared normal factor plus its own noise, both scaled by the column
      // number, so columns correlate and their variances differ. For c = 2 (v3) the value is 1.5 *
      // common + 3 * noise + 20, with variance 2.25 + 9 = 11.25.
      const double x = common * 0.5 * static_cast<double>(c + 1) +
                       normal(engine) * static_cast<double>(c + 1) + 10.0 * static_cast<double>(c);
      if (c > 0) text += ',';
      const auto end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 10).ptr;
      // to_chars writes no terminating zero, so the end pointer it returns gives the length.
      text.append(buf, end);
    }
    text += '\n';
  }
  // Recorded only once the text is complete, since these two sizes are what the early return
  // trusts.
  made_rows = rows;
  made_cols = cols;
  return text;
}

void BM_LargeParse(benchmark::State& state) {
  const std::string& text = table_text(200000, 20);
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    // The table is opened afresh in each iteration, so the timing covers opening as well as the
    // moments pass.
    LargeTable table;
    (void)open_large_table(TableSource::from_bytes(text), {}, table);
    StreamOptions options;
    options.threads = threads;
    StreamSummary summary;
    tesmera::TableError error;
    benchmark::DoNotOptimize(stream_moments(table, options, summary, error));
  }
  const double bytes = static_cast<double>(text.size()) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // The total is divided by the thread count, and kIsRate divides it by the elapsed time: 400 MB/s
  // on 4 threads shows as 100.
  state.counters["MB/s/thread"] =
      benchmark::Counter(bytes / 1e6 / threads, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LargeParse)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Built on the first call and shared by the number benchmarks, so they read identical text. With
// mean 50 and deviation 30 a few cells carry a minus sign.
const std::vector<std::string>& number_cells() {
  static std::vector<std::string> cells;
  if (!cells.empty()) return cells;
  std::mt19937_64 engine(7);
  std::normal_distribution<double> normal(50.0, 30.0);
  char buf[40];
  for (int i = 0; i < 100000; ++i) {
    const auto end =
        std::to_chars(buf, buf + sizeof buf, normal(engine), std::chars_format::general, 10).ptr;
    cells.emplace_back(buf, end);
  }
  return cells;
}

void BM_NumberFromChars(benchmark::State& state) {
  const auto& cells = number_cells();
  for (auto _ : state) {
    // The sum depends on every parsed value, so the compiler cannot drop the conversions.
    double sum = 0.0;
    for (const std::string& cell : cells) {
      double x = 0.0;
      std::from_chars(cell.data(), cell.data() + cell.size(), x);
      sum += x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(cells.size()) * state.iterations());
}
BENCHMARK(BM_NumberFromChars);

#ifdef TESMERA_HAVE_FAST_FLOAT
// The other candidate (Debian's libfast-float-dev): measured beside from_chars, which the
// engine uses.
void BM_NumberFastFloat(benchmark::State& state) {
  const auto& cells = number_cells();
  for (auto _ : state) {
    double sum = 0.0;
    for (const std::string& cell : cells) {
      double x = 0.0;
      fast_float::from_chars(cell.data(), cell.data() + cell.size(), x);
      sum += x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(cells.size()) * state.iterations());
}
BENCHMARK(BM_NumberFastFloat);
#endif

// The engine's own cell rule: the form checked, then from_chars.
void BM_NumberEngineRule(benchmark::State& state) {
  // Same cells and same loop as BM_NumberFromChars, so the difference between the two is the cost
  // of the engine's own rule.
  const auto& cells = number_cells();
  for (auto _ : state) {
    double sum = 0.0;
    for (const std::string& cell : cells) {
      double x = 0.0;
      read_number(cell, tesmera::DecimalMark::point, x);
      sum += x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(cells.size()) * state.iterations());
}
BENCHMARK(BM_NumberEngineRule);

void BM_LargeEngineWhole(benchmark::State& state) {
  const std::string& text = table_text(200000, 20);
  for (auto _ : state) {
    LargeTable table;
    (void)open_large_table(TableSource::from_bytes(text), {}, table);
    StreamOptions options;
    options.threads = static_cast<unsigned>(state.range(0));
    StreamSummary summary;
    tesmera::TableError error;
    (void)stream_moments(table, options, summary, error);
    std::vector<std::string> names(20, "v");
    tesmera::Results results;
    benchmark::DoNotOptimize(analyse_moments(summary, names, false, options.threads, results));
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_LargeEngineWhole)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A covariance in mixed units, as the tables' solver meets it: 3n rows of normal data, variable
// i scaled by 10^(-3 + 6 i / (n - 1)).
std::vector<double> graded_covariance(std::size_t n) {
  const std::size_t m = 3 * n;
  std::mt19937_64 engine(3);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> x(m * n);
  for (double& value : x) value = normal(engine);
  std::vector<double> a(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    const double si = std::pow(10.0, -3.0 + 6.0 * static_cast<double>(i) / static_cast<double>(n - 1));
    for (std::size_t j = i; j < n; ++j) {
      const double sj =
          std::pow(10.0, -3.0 + 6.0 * static_cast<double>(j) / static_cast<double>(n - 1));
      double sum = 0.0;
      for (std::size_t r = 0; r < m; ++r) sum += x[r * n + i] * x[r * n + j];
      a[i * n + j] = a[j * n + i] = sum / static_cast<double>(m) * si * sj;
    }
  }
  return a;
}

// Threads: the second argument, 0 for every CPU the process may use.
unsigned bench_threads(const benchmark::State& state) {
  const auto asked = static_cast<unsigned>(state.range(1));
  return asked == 0 ? tesmera::usable_cpus() : asked;
}

// The two-sided cyclic solver, which the tables' analysis used before the one-sided one.
void BM_JacobiCyclic(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const unsigned threads = bench_threads(state);
  const std::vector<double> a = graded_covariance(n);
  for (auto _ : state) benchmark::DoNotOptimize(jacobi_cyclic(n, a, threads));
  state.counters["threads"] = threads;
}

// The tables' solver: pivoted Cholesky, one-sided Jacobi on the factor, its rotations in the
// baseline build (third argument 0) or the x86-64-v3 one (1).
void BM_CholeskyJacobi(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const unsigned threads = bench_threads(state);
  const auto isa = static_cast<Isa>(state.range(2));
  if (!isa_available(isa)) {
    state.SkipWithError("this processor runs no such build");
    return;
  }
  const std::vector<double> a = graded_covariance(n);
  tesmera::CholeskyJacobi last;
  for (auto _ : state) {
    last = tesmera::cholesky_jacobi(n, a, 1e-10, threads, isa);
    benchmark::DoNotOptimize(last);
  }
  state.counters["threads"] = threads;
  state.counters["sweeps"] = last.sweeps;
  state.counters["rotations"] = static_cast<double>(last.rotations);
}

void solver_orders(benchmark::internal::Benchmark* b) {
  for (long n : {100L, 200L, 500L}) {
    b->Args({n, 1});
    b->Args({n, 0});
  }
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_JacobiCyclic)->Apply(solver_orders);
BENCHMARK(BM_CholeskyJacobi)->Apply([](benchmark::internal::Benchmark* b) {
  for (long n : {100L, 200L, 500L}) {
    for (long isa : {0L, 1L}) {
      b->Args({n, 1, isa});
      b->Args({n, 0, isa});
    }
  }
  b->Unit(benchmark::kMillisecond)->UseRealTime();
});

}  // namespace

namespace {

// The co-moment kernel: one block of 4096 deviations rows at widths 20, 200 and 500, in the
// baseline build (isa 0) and the x86-64-v3 one (1); the "GFLOP/s" counter counts a product and its sum as
// two operations, over the upper triangle.
void BM_CoMoments(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto isa = static_cast<Isa>(state.range(1));
  if (!isa_available(isa)) {
    state.SkipWithError("this processor runs no such build");
    return;
  }
  constexpr std::size_t rows = 4096;
  std::mt19937_64 random(7);
  std::normal_distribution<double> normal;
  std::vector<double> d(rows * n);
  for (double& x : d) x = normal(random);
  std::vector<double> m(n * n);
  for (auto _ : state) {
    std::fill(m.begin(), m.end(), 0.0);
    add_products(d.data(), rows, n, m.data(), isa);
    benchmark::DoNotOptimize(m.data());
  }
  const double flops = 2.0 * static_cast<double>(rows) * static_cast<double>(n * (n + 1) / 2);
  state.counters["GFLOP/s"] =
      benchmark::Counter(flops * static_cast<double>(state.iterations()) / 1e9,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CoMoments)
    ->ArgsProduct({{20, 200, 500}, {0, 1}})
    ->ArgNames({"n", "isa"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
