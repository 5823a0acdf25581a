#include "analysis/parallel_wishart.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <Eigen/Eigenvalues>

#include "analysis/random_deviates.h"
#include "matrix/usable_cpus.h"

namespace tesmera {

namespace {

enum class DrawOutcome { done, not_converged, cancelled };

// One thread's storage, reused by all of its draws: a draw of 10 variables takes a few
// microseconds, so allocations would be a good part of it.
struct DrawScratch {
  std::vector<double> factor;
  Eigen::MatrixXd matrix;
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver;
};

// Fills s (n x n, symmetric, so row- and column-major alike) with the dispersion matrix of draw
// `index`, by the scheme of the header.
void draw_matrix(std::uint64_t m, int n, bool correlation, const std::vector<double>& sd,
                 std::uint64_t seed, std::uint64_t index, std::vector<double>& l, double* s) {
  const auto nn = static_cast<std::size_t>(n);
  // The factor's columns: one per degree of freedom, n at most.
  const std::size_t columns = static_cast<std::size_t>(std::min<std::uint64_t>(m - 1, nn));
  DeviateSource deviates(parallel_analysis_draw_seed(seed, index));
  l.assign(nn * columns, 0.0);
  for (std::size_t i = 0; i < nn; ++i) {
    const std::size_t below = std::min(i, columns);
    for (std::size_t j = 0; j < below; ++j) l[i * columns + j] = deviates.normal();
    if (i < columns) l[i * columns + i] = std::sqrt(deviates.chi_square(m - 1 - i));
  }
  // W(i,j) for i <= j into the upper triangle, then the kind's scaling from the diagonal.
  for (std::size_t i = 0; i < nn; ++i) {
    const std::size_t terms = std::min(i + 1, columns);
    for (std::size_t j = i; j < nn; ++j) {
      double sum = 0.0;
      for (std::size_t k = 0; k < terms; ++k) sum += l[i * columns + k] * l[j * columns + k];
      s[i * nn + j] = sum;
    }
  }
  const double count = static_cast<double>(m);
  for (std::size_t i = 0; i < nn; ++i) {
    for (std::size_t j = i + 1; j < nn; ++j) {
      double x = s[i * nn + j];
      if (correlation) {
        const double wii = s[i * nn + i];
        const double wjj = s[j * nn + j];
        const double product = wii * wjj;
        x /= std::isnormal(product) ? std::sqrt(product) : std::sqrt(wii) * std::sqrt(wjj);
      } else {
        x = x / count * sd[i] * sd[j];
      }
      s[i * nn + j] = x;
      s[j * nn + i] = x;
    }
  }
  for (std::size_t i = 0; i < nn; ++i) {
    s[i * nn + i] = correlation ? 1.0 : s[i * nn + i] / count * sd[i] * sd[i];
  }
}

// Draws [first, last) into eig[draw * n + k], each row descending.
DrawOutcome run_draws(std::uint64_t m, int n, bool correlation, const std::vector<double>& sd,
                      const ParallelAnalysisOptions& options, int first, int last,
                      std::vector<double>& eig) {
  const auto nn = static_cast<std::size_t>(n);
  DrawScratch scratch;
  scratch.matrix.resize(n, n);
  for (int draw = first; draw < last; ++draw) {
    if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
      return DrawOutcome::cancelled;
    }
    // A noise line needs no eigenvalue to its last digits relative to itself: the tridiagonal
    // solver's eigenvalues, accurate relative to the largest, at a fraction of the Jacobi
    // solver's time. One thread per draw, so the bits do not depend on the number of threads.
    draw_matrix(m, n, correlation, sd, options.seed, static_cast<std::uint64_t>(draw),
                scratch.factor, scratch.matrix.data());
    scratch.solver.compute(scratch.matrix, Eigen::EigenvaluesOnly);
    if (scratch.solver.info() != Eigen::Success) return DrawOutcome::not_converged;
    // Ascending from the solver; the row descending.
    const double* ascending = scratch.solver.eigenvalues().data();
    double* row = eig.data() + static_cast<std::size_t>(draw) * nn;
    std::reverse_copy(ascending, ascending + n, row);
    std::sort(row, row + nn, [](double a, double b) { return a > b; });
  }
  return DrawOutcome::done;
}

}  // namespace

int wishart_draws(int n, int requested) {
  const double cube = static_cast<double>(n) * n * n;
  if (cube * requested <= kWishartDrawBudget) return requested;
  const int afforded = static_cast<int>(kWishartDrawBudget / cube);
  return std::min(requested, std::max(afforded, kWishartMinDraws));
}

int wishart_threads(int n, int draws, int requested) {
  // About kWishartWorkPerThread multiply-adds per thread at least (a draw costs some n^3): a
  // thread started for less costs more than it saves, and more so on a busy machine.
  const double work = static_cast<double>(draws) * n * n * n;
  const double worth = std::max(1.0, std::floor(work / kWishartWorkPerThread));
  const int most = static_cast<int>(std::min(worth, static_cast<double>(draws)));
  return std::clamp(requested, 1, most);
}

std::vector<double> wishart_draw_matrix(std::uint64_t m, int n, bool correlation,
                                        const std::vector<double>& sd, std::uint64_t seed,
                                        std::uint64_t index) {
  const auto nn = static_cast<std::size_t>(n);
  std::vector<double> l;
  std::vector<double> s(nn * nn);
  draw_matrix(m, n, correlation, sd, seed, index, l, s.data());
  return s;
}

// What every line says of itself, before it is drawn.
ParallelAnalysisResult wishart_head(int n, int draws, const ParallelAnalysisOptions& options) {
  ParallelAnalysisResult result;
  result.method = ParallelAnalysisMethod::wishart;
  result.var_count = n;
  result.seed = options.seed;
  result.percent = options.percent;
  result.draws = draws;
  return result;
}

ParallelAnalysisResult wishart_line(std::uint64_t m, int n, bool correlation,
                                    const std::vector<double>& sd, int draws,
                                    const ParallelAnalysisOptions& options) {
  ParallelAnalysisResult result = wishart_head(n, draws, options);
  const auto nn = static_cast<std::size_t>(n);
  std::vector<double> eig(static_cast<std::size_t>(draws) * nn);
  const int requested = options.threads > 0 ? options.threads : static_cast<int>(usable_cpus());
  const int threads = wishart_threads(n, draws, requested);

  // Contiguous blocks of draws; each draw lands in its own row, so the split does not matter.
  std::vector<DrawOutcome> outcomes(static_cast<std::size_t>(threads), DrawOutcome::done);
  auto block = [&](int t) {
    const int first = static_cast<int>(static_cast<long long>(draws) * t / threads);
    const int last = static_cast<int>(static_cast<long long>(draws) * (t + 1) / threads);
    outcomes[static_cast<std::size_t>(t)] =
        run_draws(m, n, correlation, sd, options, first, last, eig);
  };
  {
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) workers.emplace_back(block, t);
    block(0);
  }
  if (std::find(outcomes.begin(), outcomes.end(), DrawOutcome::cancelled) != outcomes.end()) {
    result.status = AnalysisOutcome::cancelled;
    return result;
  }
  if (std::find(outcomes.begin(), outcomes.end(), DrawOutcome::not_converged) != outcomes.end()) {
    result.status = AnalysisOutcome::not_converged;
    return result;
  }

  result.threshold = ComponentVector(n);
  std::vector<double> column(static_cast<std::size_t>(draws));
  for (std::size_t k = 0; k < nn; ++k) {
    for (std::size_t d = 0; d < static_cast<std::size_t>(draws); ++d) column[d] = eig[d * nn + k];
    result.threshold[k + 1] = nearest_rank_percentile(column, options.percent);
  }
  result.status = AnalysisOutcome::done;
  return result;
}

ParallelAnalysisResult parallel_analysis_wishart(std::uint64_t m, int n, bool correlation,
                                                 const std::vector<double>& variances,
                                                 const ParallelAnalysisOptions& options) {
  ParallelAnalysisResult result = wishart_head(n, 0, options);
  if (n < 2 || n > kMaxWishartVariables || m <= static_cast<std::uint64_t>(n) ||
      options.draws < 1 || options.percent < 1 || options.percent > 100) {
    result.draws = options.draws;
    result.status = AnalysisOutcome::no_data;
    return result;
  }
  const auto nn = static_cast<std::size_t>(n);
  std::vector<double> sd(nn, 1.0);
  if (!correlation) {
    if (variances.size() < nn) {
      result.status = AnalysisOutcome::no_data;
      return result;
    }
    for (std::size_t v = 0; v < nn; ++v) {
      if (!std::isfinite(variances[v]) || !(variances[v] > 0.0)) {
        result.status = AnalysisOutcome::singular;
        return result;
      }
      sd[v] = std::sqrt(variances[v]);
    }
  }
  return wishart_line(m, n, correlation, sd, wishart_draws(n, options.draws), options);
}

}  // namespace tesmera
