#pragma once
// The scores file of every kept row, written as the score pass gives it (the lines themselves
// come from files/scores_csv.h; every other output of the results reads the one results record
// in files/).

#include <string>
#include <string_view>

namespace tesmera::large {

/// A CSV file written as it comes, made the file at `path` only when complete (temporary file
/// beside it, flushed, renamed), so that a failure leaves a former file as it was.
class StreamingCsv {
 public:
  StreamingCsv();
  ~StreamingCsv();
  StreamingCsv(const StreamingCsv&) = delete;
  StreamingCsv& operator=(const StreamingCsv&) = delete;

  /// 0 or the file error code.
  int open(const std::string& path);
  /// 0 or the file error code; text is buffered and written in large pieces.
  int write(std::string_view text);
  /// Flushes, syncs and renames; 0 or the file error code.
  int commit();

 private:
  int flush();
  std::string path_;
  std::string temp_;
  std::string buffer_;
  int fd_ = -1;
};

}  // namespace tesmera::large
