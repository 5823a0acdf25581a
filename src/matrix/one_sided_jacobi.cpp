#include "matrix/one_sided_jacobi.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "matrix/instruction_set.h"
#include "matrix/simd_lanes.h"

namespace tesmera {

namespace {

using simd_lanes::lanes2;
using simd_lanes::lanes4;
using simd_lanes::load;
using simd_lanes::store;

constexpr int kMaxSweeps = 100;
// Columns per block: a round has n / 16 independent block pairs to share out (32 at order 500)
// and a sweep n / 8 rounds, each ended by all threads meeting.
constexpr std::size_t kBlockColumns = 8;
// Below this order a round is too short for threads to pay; above it, one thread per 64
// columns. Measured (bench_large.cpp, on a shared machine): order 100 took longer on 2 threads
// than on 1, order 200 was fastest on 3, order 500 on 6 to 8 and slower again on 12 and 15,
// when a round's share no longer pays for the meeting.
constexpr std::size_t kParallelOrder = 128;
constexpr std::size_t kColumnsPerThread = 64;

// The columns, each padded with zeros to a multiple of 4 and aligned for the vector loads.
// Rotations keep the padding zero.
class Columns {
 public:
  Columns(std::size_t n, std::size_t stride)
      : stride_(stride),
        data_(static_cast<double*>(::operator new[](n * stride * sizeof(double),
                                                    std::align_val_t{32}))) {
    std::fill(data_.get(), data_.get() + n * stride, 0.0);
  }
  double* operator[](std::size_t k) { return data_.get() + k * stride_; }
  std::size_t stride() const { return stride_; }

 private:
  struct Free {
    void operator()(double* p) const { ::operator delete[](p, std::align_val_t{32}); }
  };
  std::size_t stride_;
  std::unique_ptr<double, Free> data_;
};

// The two kernels of a rotation, in a baseline build (2-lane vectors) and an x86-64-v3 one
// (4-lane): each keeps four running sums, lane k of the sums taking the terms k, k + 4, ...,
// and combines them as (s0 + s2) + (s1 + s3). The same additions in the same order, so both
// builds give the same bits on every machine and thread.
struct Lanes2 {
  // x . y.
  TESMERA_LANES_INLINE static double dot(const double* x, const double* y, std::size_t length) {
    lanes2 s01 = {0.0, 0.0};
    lanes2 s23 = {0.0, 0.0};
    for (std::size_t k = 0; k < length; k += 4) {
      s01 += load<lanes2>(x + k) * load<lanes2>(y + k);
      s23 += load<lanes2>(x + k + 2) * load<lanes2>(y + k + 2);
    }
    const lanes2 s = s01 + s23;
    return s[0] + s[1];
  }

  // (x, y) <- (c x - s y, s x + c y), and the new squared lengths summed as dot() sums them.
  TESMERA_LANES_INLINE static void rotate(double* x, double* y, std::size_t length, double c,
                                          double s, double& xx, double& yy) {
    const lanes2 vc = {c, c};
    const lanes2 vs = {s, s};
    lanes2 x01 = {0.0, 0.0};
    lanes2 x23 = {0.0, 0.0};
    lanes2 y01 = {0.0, 0.0};
    lanes2 y23 = {0.0, 0.0};
    for (std::size_t k = 0; k < length; k += 4) {
      const lanes2 a0 = load<lanes2>(x + k);
      const lanes2 a1 = load<lanes2>(x + k + 2);
      const lanes2 b0 = load<lanes2>(y + k);
      const lanes2 b1 = load<lanes2>(y + k + 2);
      const lanes2 u0 = vc * a0 - vs * b0;
      const lanes2 u1 = vc * a1 - vs * b1;
      const lanes2 w0 = vs * a0 + vc * b0;
      const lanes2 w1 = vs * a1 + vc * b1;
      store(x + k, u0);
      store(x + k + 2, u1);
      store(y + k, w0);
      store(y + k + 2, w1);
      x01 += u0 * u0;
      x23 += u1 * u1;
      y01 += w0 * w0;
      y23 += w1 * w1;
    }
    const lanes2 sx = x01 + x23;
    const lanes2 sy = y01 + y23;
    xx = sx[0] + sx[1];
    yy = sy[0] + sy[1];
  }
};

// Inlined only into code built for x86-64-v3, where a 4-lane vector is one register. The
// vectors are read and written through the pointers here, not passed to load() and store():
// the compiler would warn of those calls' ABI, which differs without AVX, though none is left.
struct Lanes4 {
  using at = simd_lanes::access::of<lanes4>::type;

  TESMERA_LANES_INLINE static double dot(const double* x, const double* y, std::size_t length) {
    lanes4 s = {0.0, 0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < length; k += 4) {
      s += *reinterpret_cast<const at*>(x + k) * *reinterpret_cast<const at*>(y + k);
    }
    return (s[0] + s[2]) + (s[1] + s[3]);
  }

  TESMERA_LANES_INLINE static void rotate(double* x, double* y, std::size_t length, double c,
                                          double s, double& xx, double& yy) {
    const lanes4 vc = {c, c, c, c};
    const lanes4 vs = {s, s, s, s};
    lanes4 sx = {0.0, 0.0, 0.0, 0.0};
    lanes4 sy = {0.0, 0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < length; k += 4) {
      const lanes4 a = *reinterpret_cast<const at*>(x + k);
      const lanes4 b = *reinterpret_cast<const at*>(y + k);
      const lanes4 u = vc * a - vs * b;
      const lanes4 w = vs * a + vc * b;
      *reinterpret_cast<at*>(x + k) = u;
      *reinterpret_cast<at*>(y + k) = w;
      sx += u * u;
      sy += w * w;
    }
    xx = (sx[0] + sx[2]) + (sx[1] + sx[3]);
    yy = (sy[0] + sy[2]) + (sy[1] + sy[3]);
  }
};

inline double dot(const double* x, const double* y, std::size_t length) {
  return Lanes2::dot(x, y, length);
}

// What one block pair did in a round.
struct TaskTally {
  long long rotations = 0;
  double max_cosine = 0.0;
};

// Where the threads of a solve meet after each round. They sleep while they wait: a waiting
// thread that spins takes a CPU from the one it waits for when the machine is busy.
class RoundBarrier {
 public:
  explicit RoundBarrier(unsigned threads) : threads_(threads) {}

  // The last to arrive runs `last` (the others waiting), then all go on.
  template <class Last>
  void arrive_and_wait(const Last& last) {
    std::unique_lock lock(mutex_);
    const unsigned long long phase = phase_;
    if (++arrived_ == threads_) {
      last();
      arrived_ = 0;
      ++phase_;
      lock.unlock();
      wake_.notify_all();
      return;
    }
    wake_.wait(lock, [&] { return phase_ != phase; });
  }

 private:
  const unsigned threads_;
  unsigned arrived_ = 0;
  unsigned long long phase_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
};

class Solve {
 public:
  Solve(std::size_t n, const std::vector<double>& g, unsigned threads, Isa isa)
      : n_(n), g_(n, (n + 3) / 4 * 4), norms_(n), threads_(threads), isa_(isa) {
    for (std::size_t k = 0; k < n; ++k) {
      double* column = g_[k];
      for (std::size_t i = 0; i < n; ++i) column[i] = g[i * n + k];
      norms_[k] = dot(column, column, g_.stride());
    }
    const std::size_t blocks = 2 * ((n + 2 * kBlockColumns - 1) / (2 * kBlockColumns));
    for (std::size_t b = 0; b <= blocks; ++b) start_.push_back(n * b / blocks);
    order_.resize(blocks);
    for (std::size_t b = 0; b < blocks; ++b) order_[b] = b;
    tallies_.resize(blocks / 2);
    tolerance_ = one_sided_tolerance(n);
  }

  OneSidedJacobi run() {
    begin_round();
    if (threads_ > 1) {
      RoundBarrier sync(threads_);
      std::vector<std::jthread> team;
      for (unsigned t = 1; t < threads_; ++t) team.emplace_back([&] { work(&sync); });
      work(&sync);
    } else {
      work(nullptr);
    }
    OneSidedJacobi out;
    out.converged = converged_;
    out.sweeps = sweeps_;
    out.rotations = rotations_;
    out.max_cosine = last_sweep_cosine_;
    out.tolerance = tolerance_;
    out.columns.resize(n_ * n_);
    for (std::size_t k = 0; k < n_; ++k) {
      const double* column = g_[k];
      for (std::size_t i = 0; i < n_; ++i) out.columns[i * n_ + k] = column[i];
      out.norms.push_back(dot(column, column, g_.stride()));
    }
    return out;
  }

 private:
  void work(RoundBarrier* sync) {
    while (!done_) {
      for (;;) {
        const std::size_t task = next_task_.fetch_add(1, std::memory_order_relaxed);
        if (task >= tallies_.size()) break;
#if defined(__x86_64__)
        if (isa_ == Isa::x86_64_v3) {
          run_task_v3(task);
          continue;
        }
#endif
        run_task_baseline(task);
      }
      if (sync != nullptr) {
        sync->arrive_and_wait([this] { end_round(); });
      } else {
        end_round();
      }
    }
  }

  // Sets up the round: the sweep's count on its first round, and the tasks to take.
  void begin_round() {
    if (round_ == 0) {
      ++sweeps_;
      sweep_rotations_ = 0;
      sweep_cosine_ = 0.0;
    }
    for (TaskTally& tally : tallies_) tally = {};
    next_task_.store(0, std::memory_order_relaxed);
  }

  // After every task of the round (one thread, the others waiting): the tallies in task order,
  // the next round's pairs, and whether the solve is over.
  void end_round() {
    for (const TaskTally& tally : tallies_) {
      sweep_rotations_ += tally.rotations;
      sweep_cosine_ = std::max(sweep_cosine_, tally.max_cosine);
    }
    std::rotate(order_.begin() + 1, order_.end() - 1, order_.end());
    round_ = (round_ + 1) % (order_.size() - 1);
    if (round_ == 0) {
      rotations_ += sweep_rotations_;
      last_sweep_cosine_ = sweep_cosine_;
      if (sweep_rotations_ == 0) {
        converged_ = true;
        done_ = true;
      } else if (sweeps_ == kMaxSweeps) {
        done_ = true;
      }
    }
    if (!done_) begin_round();
  }

  // A round's work, the rotations and everything around them, built once per instruction set.
  void run_task_baseline(std::size_t task) { run_task<Lanes2>(task); }
#if defined(__x86_64__)
  __attribute__((target("arch=x86-64-v3"))) void run_task_v3(std::size_t task) {
    run_task<Lanes4>(task);
  }
#endif

  // Block pair `task` of the round: on a sweep's first round the pairs inside each of its two
  // blocks, then every pair across them.
  template <class Kernels>
  TESMERA_LANES_INLINE void run_task(std::size_t task) {
    const std::size_t blocks = order_.size();
    const std::size_t first = order_[task];
    const std::size_t second = order_[blocks - 1 - task];
    TaskTally& tally = tallies_[task];
    if (round_ == 0) {
      for (std::size_t b : {first, second}) {
        for (std::size_t p = start_[b]; p < start_[b + 1]; ++p) {
          for (std::size_t q = p + 1; q < start_[b + 1]; ++q) pair<Kernels>(p, q, tally);
        }
      }
    }
    for (std::size_t p = start_[first]; p < start_[first + 1]; ++p) {
      for (std::size_t q = start_[second]; q < start_[second + 1]; ++q) {
        pair<Kernels>(p, q, tally);
      }
    }
  }

  template <class Kernels>
  TESMERA_LANES_INLINE void pair(std::size_t p, std::size_t q, TaskTally& tally) {
    const double a = norms_[p];
    const double b = norms_[q];
    if (!(a > 0.0) || !(b > 0.0)) return;  // a zero column is orthogonal to every other
    double* x = g_[p];
    double* y = g_[q];
    const std::size_t length = g_.stride();
    const double c = Kernels::dot(x, y, length);
    const double cosine = std::fabs(c) / std::sqrt(a) / std::sqrt(b);
    tally.max_cosine = std::max(tally.max_cosine, cosine);
    if (!(cosine > tolerance_)) return;
    // The rotation that makes the 2 x 2 Gram matrix [a c; c b] diagonal, in the tangent form.
    const double theta = (b - a) / (2.0 * c);
    double t = 0.0;
    if (std::fabs(theta) > 1e150) {
      t = 0.5 / theta;
    } else {
      t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
      if (theta < 0.0) t = -t;
    }
    const double cs = 1.0 / std::sqrt(t * t + 1.0);
    const double sn = t * cs;
    Kernels::rotate(x, y, length, cs, sn, norms_[p], norms_[q]);
    ++tally.rotations;
  }

  std::size_t n_;
  Columns g_;
  std::vector<double> norms_;
  unsigned threads_;
  Isa isa_;
  double tolerance_ = 0.0;
  std::vector<std::size_t> start_;  // block b is columns start_[b] .. start_[b + 1] - 1
  std::vector<std::size_t> order_;  // the round-robin seats of the blocks
  std::vector<TaskTally> tallies_;
  std::atomic<std::size_t> next_task_{0};
  std::size_t round_ = 0;
  int sweeps_ = 0;
  long long rotations_ = 0;
  long long sweep_rotations_ = 0;
  double sweep_cosine_ = 0.0;
  double last_sweep_cosine_ = 0.0;
  bool converged_ = false;
  bool done_ = false;
};

}  // namespace

double one_sided_tolerance(std::size_t n) {
  return std::sqrt(static_cast<double>(std::max<std::size_t>(n, 1))) *
         std::numeric_limits<double>::epsilon();
}

OneSidedJacobi one_sided_jacobi(std::size_t n, const std::vector<double>& g, unsigned threads,
                                Isa isa) {
  OneSidedJacobi failed;
  failed.tolerance = one_sided_tolerance(n);
  if (std::any_of(g.begin(), g.end(), [](double x) { return !std::isfinite(x); })) return failed;
  if (n < 2) {
    OneSidedJacobi out = failed;
    out.converged = true;
    out.columns = g;
    for (double x : g) out.norms.push_back(x * x);
    return out;
  }
  const unsigned used =
      n >= kParallelOrder
          ? std::max(1u, std::min(threads, static_cast<unsigned>(n / kColumnsPerThread)))
          : 1u;
  return Solve(n, g, used, isa_available(isa) ? isa : Isa::baseline).run();
}

}  // namespace tesmera
