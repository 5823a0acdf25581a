#pragma once
// "読み込み中 42%" on a terminal while a large table is read, rewritten in place once the
// reading has taken a while. The line is erased before anything else reaches the terminal, so
// that the first line of the output or of a message starts at its own left edge.

#include <chrono>
#include <string>

#include "large/large_table.h"

namespace tesmera::cli {

class ProgressLine {
 public:
  /// Shown on `fd` only when it is a terminal, `quiet` is false and `after` has passed.
  ProgressLine(int fd, bool quiet, std::chrono::milliseconds after = std::chrono::seconds(1));
  /// Erases the line, as finish() does.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  /// The callback of a pass that reports as `what`; none when the line is off.
  large::Progress callback(std::string what);
  /// Erases the line (carriage return and erase-line) if it was shown; a later callback shows
  /// it again.
  void finish();

 private:
  int fd_;
  bool on_;
  bool shown_ = false;
  int last_ = -1;
  std::chrono::milliseconds after_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace tesmera::cli
