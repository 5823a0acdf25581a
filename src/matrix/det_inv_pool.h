#pragma once
// The worker threads of DET_INV. Starting threads costs about a millisecond per call, a fifth of
// the whole order-10 computation, so they are started once, on first use, and kept: idle
// workers sleep on a condition variable and take no processor time.

#include <condition_variable>
#include <cfenv>
#include <mutex>
#include <thread>
#include <vector>

namespace tesmera::det_inv_detail {

class WalkPool {
 public:
  using Job = void (*)(void* context, unsigned index);

  /// The pool of this program, created on the first call with `workers` threads (the caller
  /// being one more); later calls return the same pool.
  static WalkPool& shared(unsigned workers);

  explicit WalkPool(unsigned workers);
  ~WalkPool();
  WalkPool(const WalkPool&) = delete;
  WalkPool& operator=(const WalkPool&) = delete;

  unsigned workers() const { return static_cast<unsigned>(threads_.size()); }

  /// Runs job(context, i) for i = 0..count-1 and returns when all have finished: index 0 on the
  /// calling thread at once, the others on the workers (or on the caller when none is free).
  /// Each runs in the caller's floating-point environment. Returns false, having run nothing,
  /// when another call is using the pool: the caller then does the work alone.
  bool run(unsigned count, Job job, void* context);

 private:
  void work();
  bool take(unsigned& index);  // lock_ held
  void finish_one();           // lock_ held

  std::mutex busy_;  // one call at a time
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Job job_ = nullptr;
  void* context_ = nullptr;
  std::fenv_t env_{};
  unsigned next_ = 0;
  unsigned count_ = 0;
  unsigned unfinished_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tesmera::det_inv_detail
