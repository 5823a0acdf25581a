/*
 * Shares the numbered parts of one call between sleeping threads and the caller. run() publishes
 * the call under lock_ and wakes the workers; each thread then claims an index under lock_, runs
 * it unlocked and counts it finished. The last finish releases the caller.
 */
#include "matrix/det_inv_pool.h"

namespace tesmera::det_inv_detail {

WalkPool& WalkPool::shared(unsigned workers) {
  static WalkPool pool(workers);
  return pool;
}

WalkPool::WalkPool(unsigned workers) {
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

WalkPool::~WalkPool() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

bool WalkPool::take(unsigned& index) {
  if (next_ >= count_) return false;
  index = next_++;
  return true;
}

void WalkPool::finish_one() {
  if (--unfinished_ == 0) done_.notify_all();
}

void WalkPool::work() {
  std::unique_lock<std::mutex> lk(lock_);
  for (;;) {
    wake_.wait(lk, [this] { return stop_ || next_ < count_; });
    if (stop_) return;
    unsigned index = 0;
    // Cannot fail: the wait ended with next_ < count_ and lock_ has been held since.
    take(index);
    const Job job = job_;
    void* const context = context_;
    const std::fenv_t env = env_;
    lk.unlock();
    // Rounding mode is per thread, so without this a part's bits could depend on who ran it.
    std::fesetenv(&env);
    job(context, index);
    lk.lock();
    finish_one();
  }
}

bool WalkPool::run(unsigned count, Job job, void* context) {
  std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
  if (!busy.owns_lock()) return false;
  if (count == 0) return true;
  {
    std::lock_guard<std::mutex> g(lock_);
    job_ = job;
    context_ = context;
    std::fegetenv(&env_);
    next_ = 1;  // index 0 is the caller's
    count_ = count;
    // Includes index 0: a count of 3 needs three finish_one() calls, one of them for the caller's
    // own part.
    unfinished_ = count;
  }
  if (count > 1) wake_.notify_all();
  job(context, 0);
  std::unique_lock<std::mutex> lk(lock_);
  finish_one();
  unsigned index = 0;
  while (take(index)) {  // parts no worker has taken yet
    lk.unlock();
    job(context, index);
    lk.lock();
    finish_one();
  }
  // Workers may still be using context, which can live on the caller's stack, so returning earlier
  // would leave it dangling.
  done_.wait(lk, [this] { return unfinished_ == 0; });
  count_ = 0;
  next_ = 0;
  return true;
}

}  // namespace tesmera::det_inv_detail
