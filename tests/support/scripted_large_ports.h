#pragma once
// LargePorts for the logic tests: the large engine run at once on the caller's thread (one
// thread of reading unless told), each request recorded; `cancel_at_percent` sets the cancel
// flag from the progress report, as the dialog's cancel button would mid-run.

#include <atomic>
#include <vector>

#include "app/large_run.h"

namespace tesmera::testing {

class ScriptedLargePorts : public LargePorts {
 public:
  std::vector<LargeRequest> requests;
  unsigned threads = 1;
  int cancel_at_percent = -1;  ///< below 0: never

  LargeRunResult run(const LargeRequest& request, LargeData& out) override {
    requests.push_back(request);
    LargeRequest asked = request;
    if (asked.threads == 0) asked.threads = threads;
    std::atomic<bool> cancel{false};
    const int at = cancel_at_percent;
    return run_large(
        asked,
        [&cancel, at](LargeStage, std::uint64_t done, std::uint64_t total) {
          if (at >= 0 && total > 0 && done * 100 >= static_cast<std::uint64_t>(at) * total) {
            cancel.store(true);
          }
        },
        &cancel, out);
  }
};

}  // namespace tesmera::testing
