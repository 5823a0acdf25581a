#include "analysis/varimax.h"

#include <Eigen/SVD>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "analysis/component_text.h"
#include "analysis/random_deviates.h"
#include "core/number_text.h"
#include "core/table_index.h"

namespace tesmera {

namespace {

// At most 10 x 10 for the exact engine: Eigen keeps the storage inline, no heap. The large
// engine's tables take the heap.
using SmallMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor,
                                  kMaxVars, kMaxVars>;
using LargeMatrix = Eigen::MatrixXd;

template <class Matrix>
double criterion_of(const Matrix& z) {
  const auto p = static_cast<double>(z.rows());
  double v = 0.0;
  for (Eigen::Index j = 0; j < z.cols(); ++j) {
    double fourth = 0.0;
    double second = 0.0;
    for (Eigen::Index i = 0; i < z.rows(); ++i) {
      const double sq = z(i, j) * z(i, j);
      second += sq;
      fourth += sq * sq;
    }
    v += fourth / p - (second / p) * (second / p);
  }
  return v;
}

// The orthogonal matrix nearest to `m`: U Vᵀ of its SVD.
template <class Matrix>
Matrix orthogonal_factor(const Matrix& m) {
  const Eigen::JacobiSVD<Matrix> svd(m, Eigen::ComputeFullU | Eigen::ComputeFullV);
  return svd.matrixU() * svd.matrixV().transpose();
}

// Backtracking stops at 1/1024 of the first trial: below that only rounding decides.
constexpr int kMaxHalvings = 10;

// Where one climb from a start ended.
template <class Matrix>
struct Climb {
  Matrix t;
  double criterion = 0.0;
  int iterations = 0;
  VarimaxStatus status = VarimaxStatus::iteration_cap;
};

// The iteration from the rotation `start` on the normalised loadings `x`.
template <class Matrix>
Climb<Matrix> climb_from(const Matrix& x, const Matrix& start, const VarimaxOptions& options) {
  const Eigen::Index p = x.rows();
  const Eigen::Index k = x.cols();
  Climb<Matrix> out;
  Matrix t = start;
  Matrix last_step = Matrix::Zero(k, k);
  double previous = criterion_of<Matrix>(x * t);
  out.criterion = previous;
  for (int iteration = 1; iteration <= options.max_iterations; ++iteration) {
    const Matrix z = x * t;
    Matrix cubed(p, k);
    for (Eigen::Index j = 0; j < k; ++j) {
      const double mean_square = z.col(j).squaredNorm() / static_cast<double>(p);
      for (Eigen::Index i = 0; i < p; ++i) {
        cubed(i, j) = z(i, j) * z(i, j) * z(i, j) - z(i, j) * mean_square;
      }
    }
    const Matrix gradient = x.transpose() * cubed;
    Matrix next = orthogonal_factor<Matrix>(gradient);
    // The plain step can overshoot: near a clean simple structure it lands as far beyond the
    // maximum as it started before it, and would swing back and forth for ever. A step that
    // turns back against the last one is halved (the rotation halfway between).
    if ((next - t).cwiseProduct(last_step).sum() < 0.0) next = orthogonal_factor<Matrix>(t + next);
    double current = criterion_of<Matrix>(x * next);
    // One that still lowers the criterion (by more than rounding) goes back along T + a B, the
    // gradient's own direction, which rises for a small enough a: the first a (from 1 / |B|,
    // halved) that raises it. Such a short step says nothing about convergence.
    bool shortened = false;
    const double rounding = 64 * std::numeric_limits<double>::epsilon() * std::fabs(previous);
    if (current < previous - rounding) {
      double a = 1.0 / std::max(gradient.norm(), std::numeric_limits<double>::min());
      for (int halving = 0; halving < kMaxHalvings; ++halving, a /= 2) {
        const Matrix trial = orthogonal_factor<Matrix>(t + a * gradient);
        const double value = criterion_of<Matrix>(x * trial);
        if (value > previous) {
          next = trial;
          current = value;
          shortened = true;
          break;
        }
      }
    }
    last_step = next - t;
    const double step = last_step.cwiseAbs().maxCoeff();
    t = next;
    out.iterations = iteration;
    out.criterion = current;
    if (!shortened && std::fabs(current - previous) <= options.tolerance * std::fabs(current) &&
        step <= options.rotation_tolerance) {
      out.status = VarimaxStatus::converged;
      break;
    }
    previous = current;
  }
  out.t = t;
  return out;
}

// Two components: the criterion of the rotation by φ (z1 = x1 cos φ + x2 sin φ, z2 = -x1 sin φ
// + x2 cos φ) is a constant plus one sinusoid in 4φ, so Kaiser's angle
//   tan 4φ = (D - 2AB/p) / (C - (A² - B²)/p),  u = x1² - x2², v = 2 x1 x2,
//   A = Σu, B = Σv, C = Σ(u² - v²), D = 2 Σuv,
// taken in the quadrant of the signs of numerator and denominator, is its maximum. The iteration
// can stop at the minimum instead (a stationary point too) when it starts there.
template <class Matrix>
Climb<Matrix> closed_form(const Matrix& x) {
  const Eigen::Index p = x.rows();
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
  for (Eigen::Index i = 0; i < p; ++i) {
    const double u = x(i, 0) * x(i, 0) - x(i, 1) * x(i, 1);
    const double v = 2.0 * x(i, 0) * x(i, 1);
    a += u;
    b += v;
    c += u * u - v * v;
    d += 2.0 * u * v;
  }
  const double pd = static_cast<double>(p);
  const double phi = std::atan2(d - 2.0 * a * b / pd, c - (a * a - b * b) / pd) / 4.0;
  Climb<Matrix> out;
  out.t = Matrix(2, 2);
  out.t << std::cos(phi), -std::sin(phi), std::sin(phi), std::cos(phi);
  out.criterion = criterion_of<Matrix>(x * out.t);
  out.iterations = 1;
  out.status = VarimaxStatus::converged;
  return out;
}

template <class Matrix>
VarimaxResult varimax_in(const Loadings& loadings, int components, const VarimaxOptions& options) {
  VarimaxResult result;
  const int p = loadings.var_count;
  const int k = components;
  result.rotated = Loadings(p);
  result.rotation = ComponentMatrix(k);
  result.sums_of_squares = ComponentVector(k);
  result.shares = ComponentVector(k);
  result.var_count = p;
  result.component_count = k;

  // Kaiser normalisation: rows of unit length. A variable that none of the K components
  // reaches (all its loadings 0) stays a row of zeros.
  Matrix x(p, k);
  std::vector<double> row_length(ix(p), 1.0);
  for (int v = 1; v <= p; ++v) {
    double sum = 0.0;
    for (int j = 1; j <= k; ++j) sum += loadings.at(v, j) * loadings.at(v, j);
    const double h = std::sqrt(sum);
    if (h > 0.0) row_length[ix(v - 1)] = h;
    for (int j = 1; j <= k; ++j) x(v - 1, j - 1) = loadings.at(v, j) / row_length[ix(v - 1)];
  }

  Matrix t;
  if (k == 2) {
    const Climb<Matrix> best = closed_form<Matrix>(x);
    t = best.t;
    result.criterion = best.criterion;
    result.iterations = best.iterations;
    result.status = best.status;
    result.starts = 1;
    result.starts_at_best = 1;
  } else {
    // Several local maxima are common: climb from the unrotated loadings and from random
    // rotations (the polar factor of a matrix of normal deviates, fixed seed), keep the highest
    // criterion; of the starts that reach it (within the tolerance), the first.
    std::vector<Climb<Matrix>> climbs;
    climbs.push_back(climb_from<Matrix>(x, Matrix::Identity(k, k), options));
    DeviateSource deviates(options.seed);
    for (int s = 0; s < options.random_starts; ++s) {
      Matrix g(k, k);
      for (Eigen::Index i = 0; i < k; ++i)
        for (Eigen::Index j = 0; j < k; ++j) g(i, j) = deviates.normal();
      climbs.push_back(climb_from<Matrix>(x, orthogonal_factor<Matrix>(g), options));
    }
    double highest = climbs.front().criterion;
    for (const Climb<Matrix>& c : climbs) highest = std::max(highest, c.criterion);
    const double tolerance = kVarimaxStartsTolerance * std::max(1.0, std::fabs(highest));
    const Climb<Matrix>* chosen = nullptr;
    int at_best = 0;
    for (const Climb<Matrix>& c : climbs) {
      if (c.criterion >= highest - tolerance) {
        ++at_best;
        if (chosen == nullptr) chosen = &c;
      }
    }
    t = chosen->t;
    result.criterion = chosen->criterion;
    result.iterations = chosen->iterations;
    result.status = chosen->status;
    result.starts = static_cast<int>(climbs.size());
    result.starts_at_best = at_best;
  }

  // Unique up to order and sign: positive column sums, then by sum of squares, descending.
  const Matrix rotated = x * t;
  std::vector<int> order(ix(k));
  std::iota(order.begin(), order.end(), 0);
  std::vector<double> sums_of_squares(ix(k), 0.0);
  for (int j = 0; j < k; ++j) {
    double sum = 0.0;
    double squares = 0.0;
    for (int v = 0; v < p; ++v) {
      const double value = rotated(v, j) * row_length[ix(v)];
      sum += value;
      squares += value * value;
    }
    if (sum < 0.0) t.col(j) = -t.col(j);
    sums_of_squares[ix(j)] = squares;
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return sums_of_squares[ix(a)] > sums_of_squares[ix(b)];
  });

  result.rotated.var_count = p;
  result.rotated.component_count = k;
  result.rotated.total_variance = loadings.total_variance;
  for (int j = 1; j <= k; ++j) {
    const int from = order[ix(j - 1)];
    for (int r = 1; r <= k; ++r) result.rotation[ix(r)][ix(j)] = t(r - 1, from);
  }
  // rotated = L_K · rotation; the correlations turn the same way, since their rows differ from
  // the loadings' by a factor alone, which the normalisation takes out.
  for (int v = 1; v <= p; ++v) {
    for (int j = 1; j <= k; ++j) {
      double value = 0.0;
      double correlation = 0.0;
      for (int r = 1; r <= k; ++r) {
        value += loadings.value[ix(v)][ix(r)] * result.rotation[ix(r)][ix(j)];
        correlation += loadings.correlation[ix(v)][ix(r)] * result.rotation[ix(r)][ix(j)];
      }
      result.rotated.value[ix(v)][ix(j)] = value;
      result.rotated.correlation[ix(v)][ix(j)] = correlation;
    }
  }
  for (int j = 1; j <= k; ++j) {
    double squares = 0.0;
    for (int v = 1; v <= p; ++v) squares += result.rotated.at(v, j) * result.rotated.at(v, j);
    result.sums_of_squares[ix(j)] = squares;
    result.shares[ix(j)] = loadings.total_variance > 0.0 ? squares / loadings.total_variance : 0.0;
  }
  return result;
}

}  // namespace

VarimaxResult varimax(const Loadings& loadings, int components, const VarimaxOptions& options) {
  const int p = loadings.var_count;
  const int k = components;
  if (k < 2 || k > loadings.component_count || p < 1 ||
      p >= static_cast<int>(loadings.value.size()) || options.max_iterations < 1 ||
      options.random_starts < 0 ||
      !(options.tolerance >= 0.0) || !(options.rotation_tolerance >= 0.0)) {
    return VarimaxResult{};
  }
  return p <= kMaxVars ? varimax_in<SmallMatrix>(loadings, components, options)
                       : varimax_in<LargeMatrix>(loadings, components, options);
}

std::vector<VarVector> standardised_scores(const AnalysisState& results, int components) {
  const int m = std::clamp<int>(results.sample_count, 0, kMaxSamples);
  const int k = std::clamp<int>(components, 0, std::clamp<int>(results.var_count, 0, kMaxVars));
  std::vector<VarVector> z(ix(m + 1), VarVector{});
  for (int c = 1; c <= k; ++c) {
    const double value = results.eig_val[ix(c)];
    if (!(value > 0.0) || m == 0) continue;
    double mean = 0.0;
    for (int s = 1; s <= m; ++s) mean += results.pc_score[ix(s)][ix(c)];
    mean /= m;
    const double sd = std::sqrt(value);
    for (int s = 1; s <= m; ++s) z[ix(s)][ix(c)] = (results.pc_score[ix(s)][ix(c)] - mean) / sd;
  }
  return z;
}

std::vector<VarVector> rotated_scores(const AnalysisState& results, const VarimaxResult& rotation) {
  if (rotation.status == VarimaxStatus::no_data) return {};
  const int k = rotation.component_count;
  const std::vector<VarVector> z = standardised_scores(results, k);
  std::vector<VarVector> out(z.size(), VarVector{});
  for (std::size_t s = 1; s < z.size(); ++s) {
    for (int j = 1; j <= k; ++j) {
      double sum = 0.0;
      for (int r = 1; r <= k; ++r) sum += z[s][ix(r)] * rotation.rotation[ix(r)][ix(j)];
      out[s][ix(j)] = sum;
    }
  }
  return out;
}

Message rotated_heading(int j) {
  return message(TESMERA_TR_NOOP("tesmera", "回転後の主成分%1"), {integer_to_text(j)});
}

}  // namespace tesmera
