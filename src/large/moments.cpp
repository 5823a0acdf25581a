/*
 * Computes counts, means and co-moments of row blocks and joins them pair by pair. A block is
 * centred on its own mean, its products of deviations are summed and the rounding left in the
 * centring is taken out. A merge first brings both sides to common power-of-two exponents, then
 * adds the term for the distance between their means. Both steps update only the upper triangle (j
 * >= i).
 */
#include <algorithm>
#include <cmath>

#include "large/comoment_kernel.h"
#include "large/large_table.h"

namespace tesmera::large {

// A stored 0.5 with exponents 3 and 4 gives 0.5 * 2^7 = 64.
double comoment_value(const Moments& m, std::size_t i, std::size_t j) {
  return std::ldexp(m.comoment[i * m.n + j], moment_exponent(m, i) + moment_exponent(m, j));
}

namespace {

// `m` brought to the exponents `to` (each at least m's own): exact but for parts that sink
// below the smallest double, which are then nothing beside the larger side.
void raise_exponents(Moments& m, const std::vector<int>& to) {
  // A value is its stored number times 2^exponent, so raising exponent 3 to 5 gives by = -2 and a
  // quarter of the stored mean.
  const std::size_t n = m.n;
  std::vector<int> by(n);
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    by[i] = moment_exponent(m, i) - to[i];
    any = any || by[i] != 0;
  }
  // Set even when nothing is rescaled: an empty vector becomes explicit zeros, so merge_moments
  // can compare exponent vectors directly.
  m.exponent = to;
  if (!any) return;
  for (std::size_t i = 0; i < n; ++i) {
    m.mean[i] = std::ldexp(m.mean[i], by[i]);
    for (std::size_t j = 0; j < n; ++j) {
      m.comoment[i * n + j] = std::ldexp(m.comoment[i * n + j], by[i] + by[j]);
    }
  }
}

}  // namespace

// Both sides need the same n unless one has count 0. A default Moments can start a chain of
// merges, as it takes over b whole, with its n and exponents.
void merge_moments(Moments& a, const Moments& b) {
  if (b.count == 0) return;
  if (a.count == 0) {
    a = b;
    return;
  }
  const std::size_t n = a.n;
  if (a.exponent != b.exponent) {
    std::vector<int> common(n);
    for (std::size_t i = 0; i < n; ++i) {
      common[i] = std::max(moment_exponent(a, i), moment_exponent(b, i));
    }
    raise_exponents(a, common);
    // `b` is const, so a copy is raised. The nested call finds equal exponents and goes no deeper.
    if (b.exponent != common) {
      Moments raised = b;
      raise_exponents(raised, common);
      merge_moments(a, raised);
      return;
    }
  }
  // Rows 0, 2 (mean 1, co-moment 2) and 4, 6 (mean 5, co-moment 2): delta 4, weight 1, share 0.5,
  // so the co-moment is 2 + 2 + 16 = 20 and the mean 3.
  const double na = static_cast<double>(a.count);
  const double nb = static_cast<double>(b.count);
  const double total = na + nb;
  const double weight = na * nb / total;
  const double share = nb / total;
  std::vector<double> delta(n);
  for (std::size_t i = 0; i < n; ++i) delta[i] = b.mean[i] - a.mean[i];
  for (std::size_t i = 0; i < n; ++i) {
    double* row = &a.comoment[i * n];
    const double* other = &b.comoment[i * n];
    const double di = delta[i] * weight;
    for (std::size_t j = i; j < n; ++j) row[j] += other[j] + di * delta[j];
  }
  for (std::size_t i = 0; i < n; ++i) a.mean[i] += delta[i] * share;
  a.count += b.count;
}

void block_moments(const double* values, std::size_t rows, std::size_t n, Moments& out,
                   const std::vector<int>& exponent) {
  out.n = n;
  out.count = rows;
  out.mean.assign(n, 0.0);
  out.comoment.assign(n * n, 0.0);
  out.exponent = exponent;
  if (out.exponent.empty()) out.exponent.assign(n, 0);
  // With no rows the count stays 0, which merge_moments skips, and the divisions by count are
  // never reached.
  if (rows == 0) return;
  const double count = static_cast<double>(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const double* x = values + r * n;
    for (std::size_t i = 0; i < n; ++i) out.mean[i] += x[i];
  }
  for (std::size_t i = 0; i < n; ++i) out.mean[i] /= count;
  // Deviations from the block's mean; their sums, zero but for rounding, correct the mean and
  // the products after.
  std::vector<double> d(rows * n);
  std::vector<double> sum(n, 0.0);
  for (std::size_t r = 0; r < rows; ++r) {
    const double* x = values + r * n;
    double* dr = d.data() + r * n;
    for (std::size_t i = 0; i < n; ++i) {
      dr[i] = x[i] - out.mean[i];
      sum[i] += dr[i];
    }
  }
  double* m = out.comoment.data();
  add_products(d.data(), rows, n, m, best_isa());
  // Moving the centre by sum / count lowers each sum of products by sum[i] * sum[j] / count; the
  // mean moves by the same step below.
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) m[i * n + j] -= sum[i] * sum[j] / count;
  }
  for (std::size_t i = 0; i < n; ++i) out.mean[i] += sum[i] / count;
}

}  // namespace tesmera::large
