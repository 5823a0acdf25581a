#include "matrix/eigen_jacobi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "core/table_index.h"

namespace tesmera {
namespace {

// A classical Jacobi sweep needs about n(n-1)/2 * 3..5 rotations to converge; 100 per pair is
// far beyond that, so only a matrix the method cannot handle reaches the cap.
constexpr int kRotationsPerPair = 100;
constexpr int kMinRotationCap = 100;
// eps of the convergence rule. An element below eps times the geometric mean of its diagonals
// moves the eigenvalues by a relative eps^2 and the eigenvectors by about eps times the ratio of
// that mean to the gap, so 1e-15 leaves every eigenpair at rounding level. It is about nine
// units of the double rounding (2^-53 = 1.1e-16): a rotation's own rounding leaves its element
// a few units of its diagonals, so one rotation usually gets there and the floor rule only
// catches the rare element that cannot.
constexpr double kRelativeTolerance = 1e-15;

void set_identity(std::size_t n, VarMatrix& m) {
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= n; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

bool all_finite(std::size_t n, const VarMatrix& m) {
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= n; ++j)
      if (!std::isfinite(m[i][j])) return false;
  return true;
}

// out = a * b over rows and columns 1..n, the full product: each element starts from 0 and
// takes its terms in k order. The order is a template argument so that the loops unroll and the
// independent sums of different elements overlap; that does not change any element's bits.
template <std::size_t N>
void multiply_order(const VarMatrix& a, const VarMatrix& b, VarMatrix& out) {
  for (std::size_t i = 1; i <= N; ++i) {
    for (std::size_t j = 1; j <= N; ++j) {
      double sum = 0.0;
      for (std::size_t k = 1; k <= N; ++k) sum += a[i][k] * b[k][j];
      out[i][j] = sum;
    }
  }
}

void multiply(std::size_t n, const VarMatrix& a, const VarMatrix& b, VarMatrix& out) {
  switch (n) {
    case 1: multiply_order<1>(a, b, out); break;
    case 2: multiply_order<2>(a, b, out); break;
    case 3: multiply_order<3>(a, b, out); break;
    case 4: multiply_order<4>(a, b, out); break;
    case 5: multiply_order<5>(a, b, out); break;
    case 6: multiply_order<6>(a, b, out); break;
    case 7: multiply_order<7>(a, b, out); break;
    case 8: multiply_order<8>(a, b, out); break;
    case 9: multiply_order<9>(a, b, out); break;
    default: multiply_order<ix(kMaxVars)>(a, b, out); break;
  }
}

// Largest |A(i,j)| / (sqrt|A(i,i)| sqrt|A(j,j)|) over the pairs; divided step by step so that
// tiny or huge diagonals neither underflow nor overflow the denominator.
double max_relative_off_diagonal(std::size_t n, const VarMatrix& a) {
  double worst = 0.0;
  for (std::size_t i = 1; i < n; ++i) {
    for (std::size_t j = i + 1; j <= n; ++j) {
      if (a[i][j] == 0.0) continue;
      const double ri = std::sqrt(std::fabs(a[i][i]));
      const double rj = std::sqrt(std::fabs(a[j][j]));
      const double x = ri == 0.0 || rj == 0.0 ? std::numeric_limits<double>::infinity()
                                              : std::fabs(a[i][j]) / ri / rj;
      worst = std::max(worst, x);
    }
  }
  return worst;
}

}  // namespace

void eigen_jacobi(int16_t n, const VarMatrix& matrix, VarVector& values, VarMatrix& vectors,
                  int16_t& status) {
  JacobiDiagnostics unused;
  eigen_jacobi(n, matrix, values, vectors, status, unused);
}

void eigen_jacobi(int16_t order, const VarMatrix& matrix, VarVector& values, VarMatrix& vectors,
                  int16_t& status, JacobiDiagnostics& diagnostics) {
  diagnostics = JacobiDiagnostics{};
  if (order < 1 || order > kMaxVars) {
    status = kJacobiBadOrder;
    return;
  }
  const std::size_t n = ix(order);
  const double pi = 4.0 * std::atan(1.0);

  // Exact comparison; a NaN differs even from itself, so it is refused here too.
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= n; ++j) {
      if (matrix[i][j] != matrix[j][i]) {
        status = kJacobiNotSymmetric;
        return;
      }
    }
  }

  const int cap = std::max(kMinRotationCap, order * (order - 1) / 2 * kRotationsPerPair);
  diagnostics.rotation_cap = cap;
  diagnostics.threshold = kRelativeTolerance;
  VarMatrix a = matrix;
  VarMatrix before{};
  VarMatrix r{};
  VarMatrix rt{};
  VarMatrix w{};
  VarMatrix u_store{};
  VarMatrix t_store{};
  VarMatrix* u = &u_store;  // the accumulated rotation; T = U * R is formed in the other one
  VarMatrix* t = &t_store;
  set_identity(n, *u);
  // R and its transpose are the identity but for four elements, set for each rotation and put
  // back after it.
  set_identity(n, r);
  set_identity(n, rt);
  // Elements whose last rotation left them no smaller, until they change again.
  std::array<std::array<bool, kMaxVars + 1>, kMaxVars + 1> stuck{};
  VarVector root{};  // sqrt(|A(i,i)|)

  int rotations = 0;
  for (;;) {
    // Entries near the top of the range can overflow in the products, and a NaN would never be
    // chosen as pivot, so it would pass for convergence.
    if (!all_finite(n, a)) {
      diagnostics.rotations = rotations;
      diagnostics.max_relative_off_diagonal = std::numeric_limits<double>::infinity();
      status = kJacobiNotConverged;
      return;
    }
    // The largest unconverged element of the upper triangle, the first one on ties. The two
    // roots are taken apart: their product cannot overflow or underflow where A(p,p) * A(q,q)
    // would.
    for (std::size_t i = 1; i <= n; ++i) root[i] = std::sqrt(std::fabs(a[i][i]));
    double maximum = 0.0;
    std::size_t p = 0;
    std::size_t q = 0;
    for (std::size_t i = 1; i < n; ++i) {
      for (std::size_t j = i + 1; j <= n; ++j) {
        const double x = std::fabs(a[i][j]);
        if (stuck[i][j] || x <= kRelativeTolerance * root[i] * root[j]) continue;
        if (maximum < x) {
          maximum = x;
          p = i;
          q = j;
        }
      }
    }
    if (p == 0) break;
    if (rotations == cap) {
      diagnostics.rotations = rotations;
      diagnostics.max_relative_off_diagonal = max_relative_off_diagonal(n, a);
      status = kJacobiNotConverged;
      return;
    }

    double theta = 45.0;
    const double diff = a[p][p] - a[q][q];
    if (diff != 0.0) theta = std::atan(2.0 * a[p][q] / diff) / pi * 180.0 / 2.0;
    const double c = std::cos(theta / 180.0 * pi);
    const double s = std::sin(theta / 180.0 * pi);
    r[p][p] = rt[p][p] = c;
    r[p][q] = rt[q][p] = -s;
    r[q][p] = rt[p][q] = s;
    r[q][q] = rt[q][q] = c;

    before = a;
    multiply(n, *u, r, *t);  // T = U * R, then U = T
    std::swap(u, t);
    multiply(n, rt, a, w);  // W = Rt * A, then A = W * R
    multiply(n, w, r, a);
    ++rotations;

    r[p][p] = rt[p][p] = 1.0;
    r[p][q] = rt[q][p] = 0.0;
    r[q][p] = rt[p][q] = 0.0;
    r[q][q] = rt[q][q] = 1.0;

    // W * R rounds A(i,j) and A(j,i) differently. Only the upper triangle is searched, so the
    // lower one would drift unchecked by a unit of the largest element and feed that back into
    // the small eigenvalues of a nearly singular matrix, which then never converge: keep A
    // exactly symmetric.
    for (std::size_t i = 1; i < n; ++i) {
      for (std::size_t j = i + 1; j <= n; ++j) {
        a[j][i] = a[i][j];
        if (a[i][j] != before[i][j]) stuck[i][j] = false;
      }
    }
    if (!(std::fabs(a[p][q]) < std::fabs(before[p][q]))) stuck[p][q] = true;
  }

  for (std::size_t i = 1; i <= n; ++i) {
    values[i] = a[i][i];
    for (std::size_t j = 1; j <= n; ++j) vectors[i][j] = (*u)[i][j];
  }
  diagnostics.rotations = rotations;
  diagnostics.max_relative_off_diagonal = max_relative_off_diagonal(n, a);
  status = kJacobiOk;
}

}  // namespace tesmera
