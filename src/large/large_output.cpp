/*
 * Gathers text in memory and writes it to a temporary file that takes the final name only in
 * commit. Calls go open, write as often as needed, then commit; an object destroyed before that
 * removes its temporary file.
 */
#include "large/large_output.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/atomic_file.h"
#include "files/file_errors.h"

namespace tesmera::large {

StreamingCsv::StreamingCsv() = default;

StreamingCsv::~StreamingCsv() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

int StreamingCsv::open(const std::string& path) {
  if (path.empty()) return kErrBadFileName;
  path_ = path;
  temp_ = path + ".XXXXXX";
  // mkostemp replaces the X's inside temp_ itself, so temp_ then holds the real name for rename
  // and unlink.
  fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) return file_error_for_path(errno, path);
  (void)::fchmod(fd_, 0644);
  return 0;
}

int StreamingCsv::flush() {
  if (buffer_.empty()) return 0;
  const int err = write_all(fd_, buffer_, FileOps{});
  buffer_.clear();
  return err == 0 ? 0 : file_error_from_errno(err);
}

int StreamingCsv::write(std::string_view text) {
  buffer_ += text;
  if (buffer_.size() < (std::size_t{1} << 20)) return 0;
  return flush();
}

int StreamingCsv::commit() {
  if (int code = flush(); code != 0) return code;
  // Synced before the rename, so the final name does not come to stand for data still unwritten.
  if (::fsync(fd_) != 0) return file_error_from_errno(errno);
  if (::close(fd_) != 0) {
    fd_ = -1;
    ::unlink(temp_.c_str());
    return file_error_from_errno(errno);
  }
  fd_ = -1;
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int code = file_error_from_errno(errno);
    ::unlink(temp_.c_str());
    return code;
  }
  return 0;
}

}  // namespace tesmera::large
