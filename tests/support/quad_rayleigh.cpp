/*
 * Factors A once, then judges each vector on its own against that shared factor, and last turns
 * the residuals into bounds. The bounds need a separate serial step, because each one looks at the
 * neighbouring quotients in ascending order, whatever order the columns came in. Threads write
 * only to elements of their own k, so no lock is needed.
 */
#include "quad_rayleigh.h"

#include <quadmath.h>

#include <algorithm>
#include <numeric>
#include <thread>

namespace tesmera::oracle {

namespace {

// Runs body(k) for k < n on `threads` threads.
template <class Body>
void share_out(std::size_t n, unsigned threads, const Body& body) {
  // The threads join when `team` is destroyed, so every body(k) has finished on return.
  std::vector<std::jthread> team;
  const unsigned used = std::max(1u, threads);
  for (unsigned t = 0; t < used; ++t) {
    team.emplace_back([&, t] {
      for (std::size_t k = t; k < n; k += used) body(k);
    });
  }
}

}  // namespace

std::vector<QuadPairCheck> quad_rayleigh(std::size_t n, const std::vector<double>& a,
                                         const std::vector<double>& vectors, unsigned threads) {
  const std::vector<Quad> qa(a.begin(), a.end());
  // A = L L^T in quad, L row-major lower.
  std::vector<Quad> l(n * n, 0);
  for (std::size_t j = 0; j < n; ++j) {
    Quad d = qa[j * n + j];
    for (std::size_t k = 0; k < j; ++k) d -= l[j * n + k] * l[j * n + k];
    l[j * n + j] = sqrtq(d);
    // Each row below j reads only columns finished earlier and the diagonal just set, so the rows
    // can be computed in parallel; short columns stay on one thread.
    share_out(n - j - 1, threads > 1 && n - j > 64 ? threads : 1, [&](std::size_t r) {
      const std::size_t i = j + 1 + r;
      Quad s = qa[i * n + j];
      for (std::size_t k = 0; k < j; ++k) s -= l[i * n + k] * l[j * n + k];
      l[i * n + j] = s / l[j * n + j];
    });
  }

  std::vector<QuadPairCheck> out(n);
  share_out(n, threads, [&](std::size_t k) {
    std::vector<Quad> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = vectors[i * n + k];
    std::vector<Quad> av(n, 0);
    Quad vv = 0;
    Quad vav = 0;
    for (std::size_t i = 0; i < n; ++i) {
      Quad sum = 0;
      for (std::size_t j = 0; j < n; ++j) sum += qa[i * n + j] * v[j];
      av[i] = sum;
      vv += v[i] * v[i];
      vav += v[i] * sum;
    }
    const Quad rho = vav / vv;
    // y = L^-1 r, so that r^T A^-1 r = y^T y.
    std::vector<Quad> y(n);
    Quad yy = 0;
    for (std::size_t i = 0; i < n; ++i) {
      Quad s = av[i] - rho * v[i];
      for (std::size_t j = 0; j < i; ++j) s -= l[i * n + j] * y[j];
      y[i] = s / l[i * n + i];
      yy += y[i] * y[i];
    }
    out[k].rayleigh = rho;
    out[k].residual = yy / vv;
  });

  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t x, std::size_t y) { return out[x].rayleigh < out[y].rayleigh; });
  for (std::size_t i = 0; i < n; ++i) {
    QuadPairCheck& c = out[order[i]];
    Quad relgap = 1;  // the only pair: nothing to mix with
    for (std::size_t j : {i - 1, i + 1}) {
      if (j >= n) continue;  // i - 1 wraps past the first
      const Quad other = out[order[j]].rayleigh;
      const Quad gap = other > c.rayleigh ? other - c.rayleigh : c.rayleigh - other;
      // Dividing by the larger quotient gives a smaller relgap for a lower neighbour, and so a
      // wider bound. With quotients 1, 2, 4, the middle one has ratios 1/2 and 2/4, so its bound
      // is 8 times its residual.
      relgap = std::min(relgap, gap / (other > c.rayleigh ? other : c.rayleigh));
    }
    c.bound = 4 * c.residual / relgap;
  }
  return out;
}

}  // namespace tesmera::oracle
