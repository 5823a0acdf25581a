#include "large/large_table.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/file_errors.h"

namespace tesmera::large {

struct TableSource::Impl {
  const char* data = nullptr;
  std::size_t size = 0;
  bool mapped = false;
  std::string buffer;
  std::size_t page = 4096;

  ~Impl() {
    if (mapped && data != nullptr) ::munmap(const_cast<char*>(data), size);
  }
};

TableSource::TableSource() : impl_(std::make_unique<Impl>()) {}
TableSource::~TableSource() = default;
TableSource::TableSource(TableSource&&) noexcept = default;
TableSource& TableSource::operator=(TableSource&&) noexcept = default;

TableSource TableSource::from_bytes(std::string bytes) {
  TableSource source;
  source.impl_->buffer = std::move(bytes);
  source.impl_->data = source.impl_->buffer.data();
  source.impl_->size = source.impl_->buffer.size();
  return source;
}

TableError TableSource::open_fd(int fd, TableSource& out) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return table_read_failure(file_error_from_errno(errno));
  if (S_ISREG(info.st_mode)) {
    TableSource source;
    const auto size = static_cast<std::size_t>(info.st_size);
    source.impl_->size = size;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) source.impl_->page = static_cast<std::size_t>(page);
    if (size > 0) {
      void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map == MAP_FAILED) return table_read_failure(file_error_from_errno(errno));
      source.impl_->data = static_cast<const char*>(map);
      source.impl_->mapped = true;
      (void)::madvise(map, size, MADV_SEQUENTIAL);
    }
    out = std::move(source);
    return {};
  }
  // A pipe: there is nothing to map, so its bytes are kept.
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return table_read_failure(file_error_from_errno(errno));
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  out = from_bytes(std::move(bytes));
  return {};
}

TableError TableSource::open_file(const std::string& path, TableSource& out) {
  if (path.empty()) return table_read_failure(kErrBadFileName);
  // As the table reader: opened without waiting, then judged on the descriptor itself.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENXIO) return table_read_failure(kErrPathAccess);
    return table_read_failure(file_error_for_path(errno, path));
  }
  struct stat info {};
  TableError result;
  if (::fstat(fd, &info) != 0) {
    result = table_read_failure(file_error_from_errno(errno));
  } else if (!S_ISREG(info.st_mode)) {
    result = table_read_failure(kErrPathAccess);
  } else {
    result = open_fd(fd, out);
  }
  ::close(fd);  // a mapping outlives its descriptor
  return result;
}

std::string_view TableSource::bytes() const { return {impl_->data, impl_->size}; }

void TableSource::release_around(std::size_t begin, std::size_t end) const {
  if (!impl_->mapped) return;
  const std::size_t page = impl_->page;
  const std::size_t first = begin / page * page;
  const std::size_t last = std::min(impl_->size, (std::max(begin, end) / page + 1) * page);
  if (last <= first) return;
  (void)::madvise(const_cast<char*>(impl_->data) + first, last - first, MADV_DONTNEED);
}

void TableSource::release(std::size_t begin, std::size_t end) const {
  if (!impl_->mapped) return;
  const std::size_t page = impl_->page;
  const std::size_t first = (begin + page - 1) / page * page;
  const std::size_t last = std::min(end, impl_->size) / page * page;
  if (last <= first) return;
  (void)::madvise(const_cast<char*>(impl_->data) + first, last - first, MADV_DONTNEED);
}

}  // namespace tesmera::large
