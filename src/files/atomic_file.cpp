#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

#include "files/file_errors.h"

namespace tesmera {

FileOps::FileOps()
    : read([](int fd, void* data, std::size_t size) { return ::read(fd, data, size); }),
      write([](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }),
      fsync([](int fd) { return ::fsync(fd); }),
      rename([](const char* from, const char* to) { return std::rename(from, to); }) {}

int write_all(int fd, std::string_view content, const FileOps& ops) {
  while (!content.empty()) {
    ssize_t written = ops.write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // no progress and no reason given
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

namespace {

// Closes a descriptor on every path; close() reports the last deferred write error.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  /// Closes now; returns 0 or errno.
  int close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

std::string folder_of(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows `path` through symbolic links to the name that is not one: the file a save must
// replace, which may not exist yet (a dangling link). A relative link is read against the
// link's own folder. Returns 0 or the errno of the failure; a chain longer than the system
// allows, or a loop, is ELOOP.
int resolve_links(const std::string& path, std::string& target) {
  constexpr int kMaxLinks = 40;  // the kernel's own bound on a chain of links
  target = path;
  for (int hops = 0;; ++hops) {
    struct stat info{};
    if (::lstat(target.c_str(), &info) != 0) {
      // Nothing at the name: the file is to be created there. Any other failure (a missing
      // or unusable folder) shows again, with its proper code, when the file is opened.
      return 0;
    }
    if (!S_ISLNK(info.st_mode)) return 0;
    if (hops == kMaxLinks) return ELOOP;
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlink(target.c_str(), text.data(), text.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) >= text.size()) return ENAMETOOLONG;
    text.resize(static_cast<std::size_t>(length));
    if (text.empty()) return ENOENT;
    target = text.front() == '/' ? text : folder_of(target) + "/" + text;
  }
}

// A device, a pipe or a terminal takes the content as it comes.
int write_directly(const std::string& path, std::string_view content, const FileOps& ops) {
  // Non-blocking open: a pipe with no reader fails at once (device not ready) instead of
  // hanging; the writes themselves then block as usual.
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return file_error_for_path(errno, path);
  FileDescriptor file(fd);
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (int err = write_all(fd, content, ops); err != 0) return file_error_from_errno(err);
  if (int err = file.close(); err != 0) return file_error_from_errno(err);
  return 0;
}

// Creates the temporary file beside `target` under a fresh random name. Returns the descriptor
// or -1 with errno set.
int create_temporary(const std::string& target, std::string& temp_path) {
  // Keep the name well inside the system's limit however long the target's name is.
  std::string base = name_of(target).substr(0, 120);
  std::string folder = folder_of(target);
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    for (int i = 0; i < 4; ++i) {
      unsigned int bits = random();
      for (int j = 0; j < 4; ++j) {
        suffix += kHex[bits & 0xFu];
        bits >>= 4;
      }
    }
    temp_path = folder + "/." + base + "." + suffix + ".tmp";
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int replace_atomically(const std::string& target, const struct stat* former,
                       std::string_view content, const FileOps& ops) {
  std::string temp_path;
  int fd = create_temporary(target, temp_path);
  if (fd < 0) return file_error_for_path(errno, temp_path);
  FileDescriptor file(fd);

  auto fail = [&](int err) {
    if (file.get() >= 0) file.close();
    ::unlink(temp_path.c_str());
    return file_error_from_errno(err);
  };

  if (former != nullptr) {
    // The replacement keeps the former file's permissions and, where allowed, its owner.
    if (former->st_uid != ::geteuid() || former->st_gid != ::getegid()) {
      (void)::fchown(fd, former->st_uid, former->st_gid);
    }
    (void)::fchmod(fd, former->st_mode & 07777);
  }
  if (int err = write_all(fd, content, ops); err != 0) return fail(err);
  if (ops.fsync(fd) != 0) return fail(errno);
  if (int err = file.close(); err != 0) return fail(err);
  if (ops.rename(temp_path.c_str(), target.c_str()) != 0) return fail(errno);

  // Make the rename itself durable; a folder that cannot be synced changes nothing.
  int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return 0;
}

}  // namespace

int save_file(const std::string& path, std::string_view content, const FileOps& ops) {
  if (path.empty()) return kErrBadFileName;
  if (path.back() == '/') return kErrPathAccess;  // a folder, not a file

  // A symbolic link stays a link: the save goes to the file it names, existing or not.
  std::string target;
  if (int err = resolve_links(path, target); err != 0) return file_error_for_path(err, path);
  if (target.back() == '/') return kErrPathAccess;  // a link naming a folder

  struct stat info{};
  if (::stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) return file_error_for_path(errno, target);
    return replace_atomically(target, nullptr, content, ops);
  }
  if (!S_ISREG(info.st_mode)) return write_directly(target, content, ops);

  // Renaming over a file needs no write permission on it, only on its folder: refuse a file
  // the user could not write, as writing it in place would.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return file_error_for_path(errno, target);
  }
  return replace_atomically(target, &info, content, ops);
}

}  // namespace tesmera
