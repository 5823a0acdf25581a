/*
 * Computes the KMO measure and Bartlett's test of sphericity from a row-major dispersion matrix
 * and words the outcome. sampling_adequacy rescales the matrix to correlations and factors it once
 * by Cholesky; the inverse behind KMO and the determinant behind Bartlett's statistic both come
 * from that factor. Variances, singularity and sample count are checked in that order, and the
 * first failure sets the status and returns before any figure is filled in. The message and note
 * functions translate that status, so callers should look at it before using the figures.
 */
#include "analysis/sampling_adequacy.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>

#include "analysis/table_singularity.h"

namespace tesmera {

SamplingAdequacy sampling_adequacy(std::size_t n, const std::vector<double>& dispersion,
                                   std::uint64_t samples) {
  SamplingAdequacy out;
  if (n < 2 || dispersion.size() < n * n) return out;
  const auto size = static_cast<Eigen::Index>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double variance = dispersion[i * n + i];
    if (!(variance > 0.0) || !std::isfinite(variance)) {
      out.status = AdequacyStatus::constant_variable;
      return out;
    }
  }
  Eigen::MatrixXd r(size, size);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      // The roots are taken apart because the product of two variances can leave the range of a
      // double: 1e-200 times 1e-200 underflows to 0.
      r(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) =
          i == j ? 1.0
                 : dispersion[i * n + j] /
                       (std::sqrt(dispersion[i * n + i]) * std::sqrt(dispersion[j * n + j]));
    }
  }
  const Eigen::LLT<Eigen::MatrixXd> llt(r);
  // The factorization can succeed on a nearly singular matrix, so the reciprocal condition
  // estimate must also exceed the tolerance. The negated comparison refuses a NaN estimate too.
  if (llt.info() != Eigen::Success || !(llt.rcond() > near_null_tolerance(n))) {
    out.status = AdequacyStatus::singular;
    return out;
  }
  const double m = static_cast<double>(samples);
  const double nd = static_cast<double>(n);
  // Bartlett's correction must stay positive, or the statistic would lose its sign. With 2
  // variables it subtracts 1.5 from m - 1, so 3 samples give 0.5 and 2 samples give -0.5.
  const double factor = m - 1.0 - (2.0 * nd + 5.0) / 6.0;
  if (!(factor > 0.0)) {
    out.status = AdequacyStatus::too_few_samples;
    return out;
  }

  const Eigen::MatrixXd s = llt.solve(Eigen::MatrixXd::Identity(size, size));
  out.kmo_each.assign(n, 0.0);
  double all_r = 0.0;
  double all_q = 0.0;
  for (Eigen::Index j = 0; j < size; ++j) {
    double sum_r = 0.0;
    double sum_q = 0.0;
    for (Eigen::Index i = 0; i < size; ++i) {
      if (i == j) continue;
      // The partial correlation of i and j given the other variables, with its sign reversed,
      // which squaring makes irrelevant. For two variables with r = 0.5, q is -0.5, both sums are
      // 0.25 and KMO is 0.5.
      const double q = s(i, j) / (std::sqrt(s(i, i)) * std::sqrt(s(j, j)));
      sum_r += r(i, j) * r(i, j);
      sum_q += q * q;
    }
    out.kmo_each[static_cast<std::size_t>(j)] = sum_r / (sum_r + sum_q);
    all_r += sum_r;
    all_q += sum_q;
  }
  // The overall measure pools the sums of all variables; it is not the mean of kmo_each.
  out.kmo = all_r / (all_r + all_q);

  // ln|R| from the Cholesky factor: twice the sum of the logs of its diagonal.
  double log_det = 0.0;
  const auto l = llt.matrixL();
  for (Eigen::Index i = 0; i < size; ++i) log_det += std::log(l(i, i));
  log_det *= 2.0;
  out.bartlett.chisq = -factor * log_det;
  out.bartlett.df = nd * (nd - 1.0) / 2.0;
  out.bartlett.p = chi_square_upper_tail(out.bartlett.chisq, out.bartlett.df);
  out.status = AdequacyStatus::computed;
  return out;
}

double chi_square_upper_tail(double chisq, double df) {
  // ln|R| <= 0 for a correlation matrix; rounding can leave χ² a hair below 0.
  if (!(chisq > 0.0)) return 1.0;
  // The regularized upper incomplete gamma function gives the tail directly, so small p-values are
  // not lost in a subtraction from 1. For df = 2 it equals exp(-chisq / 2), about 0.05 at 5.99.
  return boost::math::gamma_q(df / 2.0, chisq / 2.0);
}

Message adequacy_refusal(const SamplingAdequacy& adequacy) {
  switch (adequacy.status) {
    case AdequacyStatus::computed:
      return {};
    case AdequacyStatus::one_variable:
      return message(TESMERA_TR_NOOP(
          "tesmera", "変数が 1 個しかないため、KMO とバートレットの球面性検定は計算できません。"));
    case AdequacyStatus::constant_variable:
      return message(TESMERA_TR_NOOP(
          "tesmera",
          "分散が 0 の変数があり相関係数が定まらないため、KMO とバートレットの球面性検定は計算できません。"));
    case AdequacyStatus::singular:
      return message(TESMERA_TR_NOOP(
          "tesmera",
          "相関行列が特異 (逆行列がなく行列式が 0) のため、KMO とバートレットの球面性検定は計算できません。"));
    case AdequacyStatus::too_few_samples:
      return message(TESMERA_TR_NOOP(
          "tesmera", "標本数が変数の数に比べて少なすぎるため、KMO とバートレットの球面性検定は計算できません。"));
  }
  return {};
}

const char* adequacy_note(const SamplingAdequacy& adequacy) {
  switch (adequacy.status) {
    case AdequacyStatus::computed: return "";
    case AdequacyStatus::one_variable: return "one_variable";
    case AdequacyStatus::constant_variable: return "constant_variable";
    case AdequacyStatus::singular: return "singular_correlation_matrix";
    case AdequacyStatus::too_few_samples: return "too_few_samples";
  }
  return "";
}

// Each bound belongs to the higher band: 0.8 gets the second reading, 0.79 the third. A NaN fails
// each comparison and gets the last.
Message kmo_reading(double kmo) {
  if (kmo >= 0.9) return message(TESMERA_TR_NOOP("tesmera", "すばらしい"));
  if (kmo >= 0.8) return message(TESMERA_TR_NOOP("tesmera", "価値がある"));
  if (kmo >= 0.7) return message(TESMERA_TR_NOOP("tesmera", "中程度"));
  if (kmo >= 0.6) return message(TESMERA_TR_NOOP("tesmera", "平凡"));
  if (kmo >= 0.5) return message(TESMERA_TR_NOOP("tesmera", "みじめ"));
  return message(TESMERA_TR_NOOP("tesmera", "受け入れられない"));
}

}  // namespace tesmera
