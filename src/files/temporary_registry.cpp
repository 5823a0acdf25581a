/*
 * Keeps the paths of temporary files in a fixed array that a signal handler walks, unlinking each
 * armed one before passing the signal on to the disposition saved at installation. A slot goes
 * from free to filling to armed and back to free, and its index is the ticket that track returns
 * and untrack takes.
 */
#include "files/temporary_registry.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace tesmera::temporaries {

namespace {

// kFilling marks a slot whose path is still being copied: other track calls cannot claim it and
// the handler passes over it.
enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

// The handler may only touch lock-free atomics.
static_assert(std::atomic<int>::is_always_lock_free);

Slot g_slots[kSlots];

struct Handled {
  int signal;
  struct sigaction previous;
};
Handled g_handled[] = {{SIGINT, {}}, {SIGTERM, {}}};

void on_signal(int signal, siginfo_t* info, void* context) {
  // unlink may change errno, which the interrupted code may be about to read.
  const int saved_errno = errno;
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) == kArmed) ::unlink(slot.path);
  }
  for (const Handled& handled : g_handled) {
    if (handled.signal != signal) continue;
    const struct sigaction& previous = handled.previous;
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
      if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler == SIG_DFL) {
      // Blocked while this handler runs: the signal comes again as soon as it returns, now
      // with its default action, so the process ends with the signal's status.
      struct sigaction fallback{};
      fallback.sa_handler = SIG_DFL;
      sigemptyset(&fallback.sa_mask);
      ::sigaction(signal, &fallback, nullptr);
      ::raise(signal);
    } else if (previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal);
    }
  }
  errno = saved_errno;
}

void install_handlers() {
  for (Handled& handled : g_handled) {
    struct sigaction current{};
    if (::sigaction(handled.signal, nullptr, &current) != 0) continue;
    // An ignored signal (a program started in the background, nohup) stays ignored.
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
    // Saved before the new handler goes in, because a signal can arrive as soon as it is
    // installed.
    handled.previous = current;
    struct sigaction ours{};
    ours.sa_sigaction = on_signal;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    (void)::sigaction(handled.signal, &ours, nullptr);
  }
}

}  // namespace

int track(const std::string& path) {
  static std::once_flag installed;
  std::call_once(installed, install_handlers);

  // An absolute path still names the same file if the current folder changes later.
  std::string absolute = path;
  if (absolute.empty() || absolute.front() != '/') {
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder) == nullptr) return -1;
    absolute = std::string(folder) + "/" + path;
  }
  // Equality is refused too, since the terminating null needs a byte.
  if (absolute.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    // Reset for each slot, because a failed exchange overwrites it with the state found.
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) {
      continue;
    }
    std::memcpy(g_slots[i].path, absolute.c_str(), absolute.size() + 1);
    // The release store pairs with the handler's acquire load, so a slot seen as armed has its
    // whole path.
    g_slots[i].state.store(kArmed, std::memory_order_release);
    return i;
  }
  return -1;
}

void untrack(int ticket) {
  if (ticket < 0 || ticket >= kSlots) return;
  g_slots[ticket].state.store(kFree, std::memory_order_release);
}

int tracked_count() {
  int count = 0;
  // Slots still being filled are not counted.
  for (const Slot& slot : g_slots) count += slot.state.load() == kArmed ? 1 : 0;
  return count;
}

}  // namespace tesmera::temporaries
