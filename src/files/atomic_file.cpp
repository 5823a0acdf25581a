#include "files/atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

#include "files/file_errors.h"
#include "files/temporary_registry.h"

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

// Creates the temporary file beside `target` under a fresh random name, with `mode` (the
// umask applies). Returns the descriptor or -1 with errno set.
int create_temporary(const std::string& target, mode_t mode, std::string& temp_path) {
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
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Holds SIGINT and SIGTERM off this thread between creating the temporary and tracking it, so
// that the handlers never miss a file that exists.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Large pieces: few system calls for a long stream, little memory.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

}  // namespace

std::optional<FileIdentity> file_identity(int fd) {
  struct stat info{};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

AtomicWriter::~AtomicWriter() { abandon(); }

int AtomicWriter::open(const std::string& path, const SaveOptions& options) {
  abandon();
  options_ = options;
  target_.clear();
  buffer_.clear();
  error_ = 0;
  if (path.empty()) return fail(kErrBadFileName);
  if (path.back() == '/') return fail(kErrPathAccess);  // a folder, not a file

  // A symbolic link stays a link: the save goes to the file it names, existing or not.
  if (int err = resolve_links(path, target_); err != 0) return fail(file_error_for_path(err, path));
  if (target_.back() == '/') return fail(kErrPathAccess);  // a link naming a folder

  struct stat info{};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return fail(file_error_for_path(errno, target_));
  if (exists && options_.input && info.st_dev == options_.input->device &&
      info.st_ino == options_.input->inode) {
    return fail(kErrFileAlreadyOpen);
  }

  if (exists && !S_ISREG(info.st_mode)) {
    // A device, a pipe or a terminal takes the content as it comes. Non-blocking open: a pipe
    // with no reader fails at once (device not ready) instead of hanging; the writes
    // themselves then block as usual.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return fail(file_error_for_path(errno, target_));
    if (int flags = ::fcntl(fd_, F_GETFL); flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return 0;
  }

  // Renaming over a file needs no write permission on it, only on its folder: refuse a file
  // the user could not write, as writing it in place would.
  if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
    return fail(file_error_for_path(errno, target_));
  }

  // A new file is created with 0666 and the kernel takes the umask (or the folder's default
  // ACL) off, exactly as opening the file in place would; nothing needs to read the umask,
  // which umask() can only do by changing it under the other threads. A replacement starts
  // private and gets the former file's mode only once it is its owner's, so that a 0600
  // file's new content is never readable by others, not even for a moment.
  SignalsHeld held;
  fd_ = create_temporary(target_, exists ? 0600 : 0666, temp_path_);
  if (fd_ < 0) {
    const int err = errno;
    temp_path_.clear();
    return fail(file_error_for_path(err, target_));
  }
  ticket_ = temporaries::track(temp_path_);
  if (exists) {
    // The replacement keeps the former file's owner where allowed, then its permissions
    // (after the owner: a change of owner clears the set-id bits).
    if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
      (void)::fchown(fd_, info.st_uid, info.st_gid);
    }
    (void)::fchmod(fd_, info.st_mode & 07777);
  }
  return 0;
}

int AtomicWriter::fail(int code) {
  abandon();
  error_ = code;
  return code;
}

void AtomicWriter::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temporaries::untrack(ticket_);  // after the unlink: a signal in between finds it still tracked
  ticket_ = -1;
  temp_path_.clear();
  buffer_.clear();
}

int AtomicWriter::flush() {
  if (buffer_.empty()) return 0;
  const int err = write_all(fd_, buffer_, options_.ops);
  buffer_.clear();
  return err == 0 ? 0 : fail(file_error_from_errno(err));
}

int AtomicWriter::write(std::string_view text) {
  if (error_ != 0) return error_;
  if (fd_ < 0) return kErrBadFileMode;  // never opened, or already committed
  if (buffer_.size() + text.size() < kBufferSize) {
    buffer_ += text;
    return 0;
  }
  if (int code = flush(); code != 0) return code;
  if (text.size() < kBufferSize) {
    buffer_ += text;
    return 0;
  }
  // A large piece goes out as it is, without a copy.
  if (int err = write_all(fd_, text, options_.ops); err != 0) return fail(file_error_from_errno(err));
  return 0;
}

int AtomicWriter::commit() {
  if (error_ != 0) return error_;
  if (fd_ < 0) return kErrBadFileMode;
  if (int code = flush(); code != 0) return code;
  if (temp_path_.empty()) {
    // Written directly: a device or a pipe has nothing to flush to a disk.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : (error_ = file_error_from_errno(errno));
  }
  if (options_.ops.fsync(fd_) != 0) return fail(file_error_from_errno(errno));
  const int fd = fd_;
  fd_ = -1;
  // close() reports the last deferred write error.
  if (::close(fd) != 0) return fail(file_error_from_errno(errno));
  if (options_.ops.rename(temp_path_.c_str(), target_.c_str()) != 0) {
    return fail(file_error_from_errno(errno));
  }
  temporaries::untrack(ticket_);  // after the rename: a signal in between removes nothing of ours
  ticket_ = -1;
  temp_path_.clear();

  // Make the rename itself durable; a folder that cannot be synced changes nothing.
  int dir = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return 0;
}

int save_file(const std::string& path, std::string_view content, const SaveOptions& options) {
  AtomicWriter writer;
  if (int code = writer.open(path, options); code != 0) return code;
  if (int code = writer.write(content); code != 0) return code;
  return writer.commit();
}

}  // namespace tesmera
