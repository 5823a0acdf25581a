/*
 * Gives the passes one way to read a table's bytes at any offset, as often as they like, whether
 * these came from memory, a regular file or a stream. The factories fill an Impl with either a
 * buffer or a descriptor of its own, and streams are first copied to a temporary file. Size and
 * modification time are noted at opening; read keeps within that size, and check_unchanged
 * compares both again after a pass.
 */
#include "large/large_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/temp_folder.h"
#include "files/file_errors.h"
#include "files/table_errors.h"

namespace tesmera::large {

// Owns its descriptor and closes it on destruction, so the early error returns in open_fd leak
// nothing. The defaults describe an empty source in memory.
struct TableSource::Impl {
  int fd = -1;
  std::uint64_t size = 0;
  struct timespec modified{};
  bool in_memory = true;
  std::string buffer;

  ~Impl() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

// Must be called straight after the failing call, before a close or another system call can
// overwrite errno.
TableError errno_failure() { return table_read_failure(file_error_from_errno(errno)); }

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// An unnamed file in the temp folder, gone with its descriptor whatever ends the process.
int unnamed_temp_file() {
  const std::string folder = temp_folder().string();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string name = folder + "/tesmera-table-XXXXXX";
  // mkostemp writes the chosen name over the six X's in place, so the unlink below removes the
  // file really made.
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) (void)::unlink(name.c_str());
  return fd;
}

// write may take only part of the data, so the loop moves on by what was taken. A call interrupted
// before writing anything is simply repeated.
TableError write_all_to(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno_failure();
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return {};
}

}  // namespace

// These are defined here because unique_ptr needs the complete Impl to destroy it. A moved-from
// source holds no Impl, and the other methods do not test for that: it may only be assigned to or
// destroyed.
TableSource::TableSource() : impl_(std::make_unique<Impl>()) {}
TableSource::~TableSource() = default;
TableSource::TableSource(TableSource&&) noexcept = default;
TableSource& TableSource::operator=(TableSource&&) noexcept = default;

TableSource TableSource::from_bytes(std::string bytes) {
  TableSource source;
  source.impl_->buffer = std::move(bytes);
  source.impl_->size = source.impl_->buffer.size();
  return source;
}

// The caller keeps fd and closes it. out is replaced only on success, so a failure leaves it as it
// was.
TableError TableSource::open_fd(int fd, TableSource& out) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno_failure();
  TableSource source;
  Impl& impl = *source.impl_;
  impl.in_memory = false;
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    // A duplicate outlives the caller's close but shares the file position with the original.
    // Reads therefore use pread, which neither uses nor moves that position.
    impl.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (impl.fd < 0) return errno_failure();
  } else {
    // A pipe, or a kernel file whose size says nothing (the proc file system's): its bytes
    // copied as they come, so that the passes can read them again.
    impl.fd = unnamed_temp_file();
    if (impl.fd < 0) return errno_failure();
    std::string chunk(std::size_t{1} << 20, '\0');
    for (;;) {
      const ssize_t got = ::read(fd, chunk.data(), chunk.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno_failure();
      if (got == 0) break;
      if (TableError e = write_all_to(impl.fd, chunk.data(), static_cast<std::size_t>(got));
          !e.ok()) {
        return e;
      }
    }
    // Size and time must be those of the copy: the stream's own would give a wrong length and make
    // check_unchanged compare against another file.
    if (::fstat(impl.fd, &info) != 0) return errno_failure();
  }
  impl.size = static_cast<std::uint64_t>(info.st_size);
  impl.modified = info.st_mtim;
  out = std::move(source);
  return {};
}

TableError TableSource::open_file(const std::string& path, TableSource& out) {
  if (path.empty()) return table_read_failure(kErrBadFileName);
  // As the table reader: opened without waiting, then judged on the descriptor itself.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // The open itself can fail this way on a socket or a device with nothing behind it, so it gets
    // the same error as other paths that are not regular files.
    if (errno == ENXIO) return table_read_failure(kErrPathAccess);
    return table_read_failure(file_error_for_path(errno, path));
  }
  struct stat info {};
  TableError result;
  if (::fstat(fd, &info) != 0) {
    result = errno_failure();
  } else if (!S_ISREG(info.st_mode)) {
    result = table_read_failure(kErrPathAccess);
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    // Done before open_fd duplicates the descriptor, as both share these flags. A failure is
    // ignored, since regular files are read the same way with or without the flag.
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    result = open_fd(fd, out);
  }
  ::close(fd);
  return result;
}

std::uint64_t TableSource::size() const { return impl_->size; }

// An offset at or past the end gives an empty string and no error, and a length beyond the end is
// cut: size 100, offset 90 and length 20 give 10 bytes. No position is shared between calls, so
// several threads can read one source at once, each into its own string.
TableError TableSource::read(std::uint64_t offset, std::size_t length, std::string& out) const {
  const Impl& impl = *impl_;
  if (offset >= impl.size) {
    out.clear();
    return {};
  }
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, impl.size - offset));
  if (impl.in_memory) {
    out.assign(impl.buffer, static_cast<std::size_t>(offset), length);
    return {};
  }
  out.resize(length);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(impl.fd, out.data() + done, length - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno_failure();
    if (got == 0) return changed_while_read_error();  // cut short since it was opened
    done += static_cast<std::size_t>(got);
  }
  return {};
}

TableError TableSource::read_all(std::string& out) const {
  return read(0, static_cast<std::size_t>(impl_->size), out);
}

// Asks the open descriptor, not the path, so another file put under the same name does not count
// as a change.
TableError TableSource::check_unchanged() const {
  const Impl& impl = *impl_;
  if (impl.in_memory) return {};
  struct stat info {};
  if (::fstat(impl.fd, &info) != 0) return errno_failure();
  if (static_cast<std::uint64_t>(info.st_size) != impl.size || !same_time(info.st_mtim, impl.modified)) {
    return changed_while_read_error();
  }
  return {};
}

}  // namespace tesmera::large
