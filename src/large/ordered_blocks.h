#pragma once
// The pipeline both passes over a table run: blocks read in parallel, their results taken in
// block order, so that what comes out does not depend on the number of threads.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "large/large_table.h"

namespace tesmera::large::detail {

// Runs process(k, slot, local) for every block on `threads` threads and consume(k, slot) for
// each block in block order, one at a time. At most 2 * threads blocks are done and waiting,
// which bounds the memory whatever the number of blocks.
template <typename Slot, typename Local, typename Process, typename Consume>
StreamStatus ordered_blocks(std::size_t blocks, unsigned threads, const std::atomic<bool>* cancel,
                            Process process, Consume consume) {
  threads = std::max(1u, threads);
  if (blocks < threads) threads = static_cast<unsigned>(std::max<std::size_t>(1, blocks));
  const std::size_t ring = std::size_t{threads} * 2;
  std::vector<Slot> slots(ring);
  std::vector<char> ready(ring, 0);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;
  std::size_t taken = 0;
  bool stop = false;
  StreamStatus status = StreamStatus::ok;

  auto worker = [&] {
    Local local;
    for (;;) {
      std::size_t k = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next >= blocks || next < taken + ring; });
        if (stop || next >= blocks) return;
        k = next++;
      }
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
        std::lock_guard lock(mutex);
        if (!stop) status = StreamStatus::cancelled;
        stop = true;
        changed.notify_all();
        return;
      }
      process(k, slots[k % ring], local);
      std::lock_guard lock(mutex);
      ready[k % ring] = 1;
      while (!stop && taken < blocks && ready[taken % ring] != 0) {
        ready[taken % ring] = 0;
        if (!consume(taken, slots[taken % ring])) {
          stop = true;
          status = StreamStatus::failed;
        }
        ++taken;
      }
      changed.notify_all();
    }
  };
  {
    std::vector<std::jthread> team;
    for (unsigned t = 1; t < threads; ++t) team.emplace_back(worker);
    worker();
  }
  return status;
}

}  // namespace tesmera::large::detail
