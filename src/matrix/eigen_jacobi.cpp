#include "matrix/eigen_jacobi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tesmera {
namespace {

// A classical Jacobi sweep needs about n(n-1)/2 * 3..5 rotations to converge; 100 per pair is
// far beyond that, so only a matrix the method cannot handle reaches the cap.
constexpr int kRotationsPerPair = 100;
constexpr int kMinRotationCap = 100;
constexpr double kRelativeTolerance = 1e-7;

void set_identity(int n, VarMatrix& m) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

bool all_finite(int n, const VarMatrix& m) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (!std::isfinite(m[i][j])) return false;
  return true;
}

// out = a * b over rows and columns 1..n, the full product: each element starts from 0 and
// takes its terms in k order. The order is a template argument so that the loops unroll and the
// independent sums of different elements overlap; that does not change any element's bits.
template <int N>
void multiply_order(const VarMatrix& a, const VarMatrix& b, VarMatrix& out) {
  for (int i = 1; i <= N; ++i) {
    for (int j = 1; j <= N; ++j) {
      double sum = 0.0;
      for (int k = 1; k <= N; ++k) sum += a[i][k] * b[k][j];
      out[i][j] = sum;
    }
  }
}

void multiply(int n, const VarMatrix& a, const VarMatrix& b, VarMatrix& out) {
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
    default: multiply_order<kMaxVars>(a, b, out); break;
  }
}

}  // namespace

void eigen_jacobi(int16_t n, const VarMatrix& matrix, VarVector& values, VarMatrix& vectors,
                  int16_t& status) {
  JacobiDiagnostics unused;
  eigen_jacobi(n, matrix, values, vectors, status, unused);
}

void eigen_jacobi(int16_t n, const VarMatrix& matrix, VarVector& values, VarMatrix& vectors,
                  int16_t& status, JacobiDiagnostics& diagnostics) {
  diagnostics = JacobiDiagnostics{};
  if (n < 1 || n > kMaxVars) {
    status = kJacobiBadOrder;
    return;
  }
  const double pi = 4.0 * std::atan(1.0);

  // Exact comparison; a NaN differs even from itself, so it is refused here too.
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (matrix[i][j] != matrix[j][i]) {
        status = kJacobiNotSymmetric;
        return;
      }
    }
  }

  // The tolerance follows the matrix's own scale: an absolute one would call a matrix of small
  // entries converged before any rotation.
  double scale = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) scale = std::max(scale, std::fabs(matrix[i][j]));
  const int cap = std::max(kMinRotationCap, n * (n - 1) / 2 * kRotationsPerPair);
  const double threshold = kRelativeTolerance * scale;
  diagnostics.rotation_cap = cap;
  diagnostics.threshold = threshold;
  VarMatrix a = matrix;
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

  int rotations = 0;
  double maximum = 0.0;
  for (;;) {
    // Largest off-diagonal magnitude of the upper triangle, the first one on ties.
    maximum = 0.0;
    int p = 1;
    int q = 2;
    for (int i = 1; i <= n - 1; ++i) {
      for (int j = i + 1; j <= n; ++j) {
        if (maximum < std::fabs(a[i][j])) {
          maximum = std::fabs(a[i][j]);
          p = i;
          q = j;
        }
      }
    }
    // Entries near the top of the range can overflow in the products; the search above skips a
    // NaN, which would then pass for convergence.
    if (!all_finite(n, a)) {
      diagnostics.rotations = rotations;
      diagnostics.max_off_diagonal = std::numeric_limits<double>::infinity();
      status = kJacobiNotConverged;
      return;
    }
    // "At most", not "below": with the zero matrix the threshold is 0 and already met.
    if (maximum <= threshold) break;
    if (rotations == cap) {
      diagnostics.rotations = rotations;
      diagnostics.max_off_diagonal = maximum;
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

    multiply(n, *u, r, *t);  // T = U * R, then U = T
    std::swap(u, t);
    multiply(n, rt, a, w);  // W = Rt * A, then A = W * R
    multiply(n, w, r, a);
    ++rotations;

    r[p][p] = rt[p][p] = 1.0;
    r[p][q] = rt[q][p] = 0.0;
    r[q][p] = rt[p][q] = 0.0;
    r[q][q] = rt[q][q] = 1.0;
  }

  for (int i = 1; i <= n; ++i) {
    values[i] = a[i][i];
    for (int j = 1; j <= n; ++j) vectors[i][j] = (*u)[i][j];
  }
  diagnostics.rotations = rotations;
  diagnostics.max_off_diagonal = maximum;
  status = kJacobiOk;
}

}  // namespace tesmera
