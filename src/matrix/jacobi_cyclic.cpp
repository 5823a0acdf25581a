#include "matrix/jacobi_cyclic.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace tesmera {

namespace {

// The exact solver's eps (see matrix/eigen_jacobi.cpp for why it is 1e-15).
constexpr double kRelativeTolerance = 1e-15;
constexpr int kMaxSweeps = 100;
// Below this order a step is too short for threads: measured (bench_large.cpp), 4 threads took
// longer than 1 at order 100, and about 0.8 times as long at 200.
constexpr std::size_t kParallelOrder = 192;

// The threads of a solve meet five times a step, a few microseconds apart: a waiting thread
// spins a little before it sleeps, as a sleeping one takes longer to wake than the step lasts.
class StepBarrier {
 public:
  explicit StepBarrier(unsigned threads) : threads_(threads) {}

  void arrive_and_wait() {
    const unsigned phase = phase_.load(std::memory_order_acquire);
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == threads_) {
      arrived_.store(0, std::memory_order_relaxed);
      phase_.fetch_add(1, std::memory_order_release);
      phase_.notify_all();
      return;
    }
    for (int spin = 0; spin < 20000; ++spin) {
      if (phase_.load(std::memory_order_acquire) != phase) return;
    }
    while (phase_.load(std::memory_order_acquire) == phase)
      phase_.wait(phase, std::memory_order_acquire);
  }

 private:
  const unsigned threads_;
  std::atomic<unsigned> arrived_{0};
  std::atomic<unsigned> phase_{0};
};

struct Rotation {
  std::size_t p = 0;
  std::size_t q = 0;
  double c = 1.0;
  double s = 0.0;
  double app = 0.0;  // the new diagonal elements
  double aqq = 0.0;
};

bool converged_element(double apq, double app, double aqq) {
  return std::fabs(apq) <=
         kRelativeTolerance * std::sqrt(std::fabs(app)) * std::sqrt(std::fabs(aqq));
}

// The rotation that annihilates a(p,q), in the tangent form.
Rotation make_rotation(std::size_t p, std::size_t q, double app, double aqq, double apq) {
  Rotation r;
  r.p = p;
  r.q = q;
  const double theta = (aqq - app) / (2.0 * apq);
  double t = 0.0;
  if (std::fabs(theta) > 1e150) {
    t = 0.5 / theta;  // theta^2 would overflow; t is 1/(2 theta) to full precision there
  } else {
    t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
    if (theta < 0.0) t = -t;
  }
  r.c = 1.0 / std::sqrt(t * t + 1.0);
  r.s = t * r.c;
  r.app = app - t * apq;
  r.aqq = aqq + t * apq;
  return r;
}

double max_relative_off_diagonal(std::size_t n, const std::vector<double>& a) {
  double worst = 0.0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const double x = a[i * n + j];
      if (x == 0.0) continue;
      const double ri = std::sqrt(std::fabs(a[i * n + i]));
      const double rj = std::sqrt(std::fabs(a[j * n + j]));
      worst = std::max(worst, ri == 0.0 || rj == 0.0 ? std::numeric_limits<double>::infinity()
                                                     : std::fabs(x) / ri / rj);
    }
  }
  return worst;
}

// Everything one solve shares between its threads.
class Solve {
 public:
  Solve(std::size_t n, std::vector<double> a, unsigned threads, bool vectors)
      : n_(n), a_(std::move(a)), threads_(threads), vectors_(vectors) {
    if (vectors_) {
      v_.assign(n * n, 0.0);
      for (std::size_t i = 0; i < n; ++i) v_[i * n + i] = 1.0;
    }
    m_ = n % 2 == 0 ? n : n + 1;
    order_.resize(m_);
    for (std::size_t i = 0; i < m_; ++i) order_[i] = i;
  }

  SymmetricEigen run() {
    SymmetricEigen out;
    out.threshold = kRelativeTolerance;
    if (n_ > 1) {
      if (threads_ > 1) {
        StepBarrier sync(threads_);
        std::vector<std::jthread> team;
        for (unsigned t = 1; t < threads_; ++t) team.emplace_back([&, t] { work(t, &sync); });
        work(0, &sync);
      } else {
        work(0, nullptr);
      }
    } else {
      done_ = true;
      converged_ = true;
    }
    out.converged = converged_;
    out.sweeps = sweeps_;
    out.rotations = rotations_;
    out.values.resize(n_);
    for (std::size_t i = 0; i < n_; ++i) out.values[i] = a_[i * n_ + i];
    out.max_relative_off_diagonal = max_relative_off_diagonal(n_, a_);
    out.vectors = std::move(v_);
    return out;
  }

 private:
  // The pairs of the current step that still need a rotation (thread 0 only).
  void plan_step() {
    step_.clear();
    for (std::size_t i = 0; i < m_ / 2; ++i) {
      std::size_t p = order_[i];
      std::size_t q = order_[m_ - 1 - i];
      if (p >= n_ || q >= n_) continue;  // the empty seat of an odd order
      if (p > q) std::swap(p, q);
      const double apq = a_[p * n_ + q];
      const double app = a_[p * n_ + p];
      const double aqq = a_[q * n_ + q];
      if (apq == 0.0 || converged_element(apq, app, aqq)) continue;
      step_.push_back(make_rotation(p, q, app, aqq, apq));
    }
    // The next step's pairs: every seat but the first moves one place on.
    std::rotate(order_.begin() + 1, order_.end() - 1, order_.end());
  }

  // Rows p and q of every rotation of the step: A <- J^T A.
  void rotate_rows(std::size_t first, std::size_t last) {
    for (std::size_t r = first; r < last; ++r) {
      const Rotation& rot = step_[r];
      double* rp = &a_[rot.p * n_];
      double* rq = &a_[rot.q * n_];
      for (std::size_t k = 0; k < n_; ++k) {
        const double x = rp[k];
        const double y = rq[k];
        rp[k] = rot.c * x - rot.s * y;
        rq[k] = rot.s * x + rot.c * y;
      }
    }
  }

  // Columns p and q of every rotation, in rows first..last of A and of V: A <- A J, V <- V J.
  void rotate_columns(std::vector<double>& m, std::size_t first, std::size_t last) {
    for (std::size_t row = first; row < last; ++row) {
      double* x = &m[row * n_];
      for (const Rotation& rot : step_) {
        const double xp = x[rot.p];
        const double xq = x[rot.q];
        x[rot.p] = rot.c * xp - rot.s * xq;
        x[rot.q] = rot.s * xp + rot.c * xq;
      }
    }
  }

  // The 2 x 2 blocks as the tangent form gives them, and the lower triangle from the upper one.
  // In tiles, so that the writes down the columns stay in the cache. Thread t takes the tile
  // rows t, t + threads, ...
  void finish_step(unsigned t, unsigned threads) {
    constexpr std::size_t kTile = 32;
    const std::size_t tiles = (n_ + kTile - 1) / kTile;
    for (std::size_t ti = t; ti < tiles; ti += threads) {
      const std::size_t i0 = ti * kTile;
      const std::size_t i1 = std::min(n_, i0 + kTile);
      for (std::size_t j0 = i0; j0 < n_; j0 += kTile) {
        const std::size_t j1 = std::min(n_, j0 + kTile);
        for (std::size_t i = i0; i < i1; ++i) {
          for (std::size_t j = std::max(j0, i + 1); j < j1; ++j) a_[j * n_ + i] = a_[i * n_ + j];
        }
      }
    }
  }

  void fix_pivots() {
    for (const Rotation& rot : step_) {
      a_[rot.p * n_ + rot.p] = rot.app;
      a_[rot.q * n_ + rot.q] = rot.aqq;
      a_[rot.p * n_ + rot.q] = 0.0;
      a_[rot.q * n_ + rot.p] = 0.0;
    }
  }

  static std::pair<std::size_t, std::size_t> share(std::size_t count, unsigned t,
                                                   unsigned threads) {
    return {count * t / threads, count * (t + 1) / threads};
  }

  void work(unsigned t, StepBarrier* sync) {
    const unsigned threads = sync != nullptr ? threads_ : 1;
    auto wait = [&] {
      if (sync != nullptr) sync->arrive_and_wait();
    };
    for (;;) {
      if (t == 0) {
        if (step_index_ == 0) {
          if (sweeps_ > 0 && !rotated_in_sweep_) {
            done_ = true;
            converged_ = true;
          } else if (sweeps_ == kMaxSweeps) {
            done_ = true;
          } else {
            ++sweeps_;
            rotated_in_sweep_ = false;
          }
        }
        if (!done_) {
          plan_step();
          rotations_ += static_cast<long long>(step_.size());
          if (!step_.empty()) rotated_in_sweep_ = true;
          step_index_ = (step_index_ + 1) % (m_ - 1);
        }
      }
      wait();
      if (done_) return;
      if (step_.empty()) {
        wait();  // everyone has seen the empty step before thread 0 plans the next
        continue;
      }
      auto [r0, r1] = share(step_.size(), t, threads);
      rotate_rows(r0, r1);
      wait();
      auto [c0, c1] = share(n_, t, threads);
      rotate_columns(a_, c0, c1);
      if (vectors_) rotate_columns(v_, c0, c1);
      wait();
      if (t == 0) fix_pivots();
      wait();
      finish_step(t, threads);
      wait();
    }
  }

  std::size_t n_;
  std::vector<double> a_;
  std::vector<double> v_;
  unsigned threads_;
  bool vectors_;
  std::size_t m_ = 0;
  std::vector<std::size_t> order_;
  std::vector<Rotation> step_;
  std::size_t step_index_ = 0;
  int sweeps_ = 0;
  long long rotations_ = 0;
  bool rotated_in_sweep_ = false;
  bool done_ = false;
  bool converged_ = false;
};

}  // namespace

SymmetricEigen jacobi_cyclic(std::size_t n, std::vector<double> a, unsigned threads,
                             bool vectors) {
  for (double x : a) {
    if (!std::isfinite(x)) {
      SymmetricEigen failed;
      failed.threshold = kRelativeTolerance;
      return failed;
    }
  }
  const unsigned used =
      n >= kParallelOrder ? std::max(1u, std::min(threads, static_cast<unsigned>(n / 32))) : 1u;
  return Solve(n, std::move(a), used, vectors).run();
}

}  // namespace tesmera
