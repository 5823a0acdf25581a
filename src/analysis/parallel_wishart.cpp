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

// Draws [first, last) into eig[draw * n + k], each row descending.
DrawOutcome run_draws(std::uint64_t m, int n, bool correlation, const std::vector<double>& sd,
                      const ParallelAnalysisOptions& options, int first, int last,
                      std::vector<double>& eig) {
  const auto nn = static_cast<std::size_t>(n);
  for (int draw = first; draw < last; ++draw) {
    if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
      return DrawOutcome::cancelled;
    }
    // A noise line needs no eigenvalue to its last digits relative to itself: the tridiagonal
    // solver's eigenvalues, accurate relative to the largest, at a fraction of the Jacobi
    // solver's time for hundreds of variables. One thread per draw, so the bits do not depend
    // on the number of threads.
    const std::vector<double> w =
        wishart_draw_matrix(m, n, correlation, sd, options.seed, static_cast<std::uint64_t>(draw));
    const Eigen::Map<const Eigen::MatrixXd> matrix(w.data(), n, n);
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(matrix, Eigen::EigenvaluesOnly);
    if (solver.info() != Eigen::Success) return DrawOutcome::not_converged;
    std::vector<double> values(solver.eigenvalues().data(), solver.eigenvalues().data() + n);
    std::sort(values.begin(), values.end(), [](double a, double b) { return a > b; });
    std::copy(values.begin(), values.end(),
              eig.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(draw) * nn));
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

std::vector<double> wishart_draw_matrix(std::uint64_t m, int n, bool correlation,
                                        const std::vector<double>& sd, std::uint64_t seed,
                                        std::uint64_t index) {
  const auto nn = static_cast<std::size_t>(n);
  DeviateSource deviates(parallel_analysis_draw_seed(seed, index));
  std::vector<double> l(nn * nn, 0.0);
  for (std::size_t i = 0; i < nn; ++i) {
    for (std::size_t j = 0; j < i; ++j) l[i * nn + j] = deviates.normal();
    l[i * nn + i] = std::sqrt(deviates.chi_square(m - 1 - i));
  }
  std::vector<double> w(nn * nn);
  for (std::size_t i = 0; i < nn; ++i) {
    for (std::size_t j = i; j < nn; ++j) {
      double sum = 0.0;
      for (std::size_t k = 0; k <= i; ++k) sum += l[i * nn + k] * l[j * nn + k];
      w[i * nn + j] = sum;
    }
  }
  const double count = static_cast<double>(m);
  std::vector<double> s(nn * nn);
  for (std::size_t i = 0; i < nn; ++i) {
    for (std::size_t j = i; j < nn; ++j) {
      double x = w[i * nn + j];
      if (correlation) {
        if (i == j) {
          x = 1.0;
        } else {
          const double wii = w[i * nn + i];
          const double wjj = w[j * nn + j];
          const double product = wii * wjj;
          x /= std::isnormal(product) ? std::sqrt(product) : std::sqrt(wii) * std::sqrt(wjj);
        }
      } else {
        x = x / count * sd[i] * sd[j];
      }
      s[i * nn + j] = x;
      s[j * nn + i] = x;
    }
  }
  return s;
}

ParallelAnalysisResult parallel_analysis_wishart(std::uint64_t m, int n, bool correlation,
                                                 const std::vector<double>& variances,
                                                 const ParallelAnalysisOptions& options) {
  ParallelAnalysisResult result;
  result.method = ParallelAnalysisMethod::wishart;
  result.var_count = n;
  result.seed = options.seed;
  result.percent = options.percent;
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

  const int draws = wishart_draws(n, options.draws);
  result.draws = draws;
  std::vector<double> eig(static_cast<std::size_t>(draws) * nn);
  int threads = options.threads > 0 ? options.threads : static_cast<int>(usable_cpus());
  threads = std::clamp(threads, 1, draws);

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

}  // namespace tesmera
