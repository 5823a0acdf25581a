#include "cli/progress_line.h"

#include <unistd.h>

#include "files/atomic_file.h"

namespace tesmera::cli {

namespace {

// Back to the left edge and erase to the end of the line: whatever the last line was as wide.
constexpr const char* kEraseLine = "\r\x1b[K";

}  // namespace

ProgressLine::ProgressLine(int fd, bool quiet, std::chrono::milliseconds after)
    : fd_(fd),
      on_(!quiet && fd >= 0 && ::isatty(fd) == 1),
      after_(after),
      start_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::finish() {
  if (!shown_) return;
  (void)write_all(fd_, kEraseLine, FileOps{});
  shown_ = false;
  last_ = -1;
}

large::Progress ProgressLine::callback(std::string what) {
  if (!on_) return {};
  return [this, what = std::move(what)](std::uint64_t done, std::uint64_t total) {
    if (total == 0) return;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == last_) return;
    if (!shown_ && std::chrono::steady_clock::now() - start_ < after_) return;
    shown_ = true;
    last_ = percent;
    std::string line = "\r";
    line += what;
    line += ' ';
    line += std::to_string(percent);
    line += '%';
    line += "\x1b[K";  // what a longer line before left
    (void)write_all(fd_, line, FileOps{});
  };
}

}  // namespace tesmera::cli
