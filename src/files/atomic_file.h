#pragma once
// Where the file operations meet the operating system: the few calls that can fail half-way,
// behind a seam that tests replace to make a read or a save fail where they want.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tesmera {

/// The system calls the file operations go through. The defaults are the system's own.
struct FileOps {
  std::function<ssize_t(int fd, void* data, std::size_t size)> read;
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(const char* from, const char* to)> rename;

  FileOps();
};

/// Writes all of `content` to `fd`, retrying short writes and interrupted calls. Returns 0 or
/// the errno of the failure.
int write_all(int fd, std::string_view content, const FileOps& ops);

/// Which file a descriptor or a name stands for, whatever name it was reached by.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

/// The identity of the file open on `fd` (the input being read); nullopt when fstat fails.
std::optional<FileIdentity> file_identity(int fd);

/// How a save goes about it.
struct SaveOptions {
  /// From the system calls alone, so that a FileOps can be given wherever options are taken.
  SaveOptions(FileOps file_ops = {}) : ops(std::move(file_ops)) {}  // NOLINT(google-explicit-constructor)

  FileOps ops;
  /// The input being read while the output is written: a save whose file is this one (by any
  /// name: a link, a hard link) is refused with kErrFileAlreadyOpen before anything is
  /// written, and the input stays as it was.
  std::optional<FileIdentity> input;
};

/// The streaming form of save_file: the content arrives in pieces, and becomes the file only
/// at commit().
///
/// Over a regular file, or where no file is yet: writes a temporary file with an unpredictable
/// name beside the target, flushes it to the disk and renames it over the target only when it
/// is complete, so that a failure leaves the former file as it was and no temporary file
/// behind, also when SIGINT or SIGTERM ends the process (files/temporary_registry.h). The
/// former file's permissions and, where allowed, owner carry over; a new file gets 0666 less
/// the umask, as opening it in place would give. A file the user may not write is refused as a
/// write in place would be. A symbolic link stays a link: the save replaces, or creates, the
/// file it names (through a chain of links, relative ones read against their own folder); the
/// temporary file goes beside that file. A loop of links is a path error (75).
/// Over anything else (a device such as /dev/full, a pipe): writes to it directly.
///
/// Every call returns 0 or the file error code. After a failure the writer is abandoned
/// (temporary removed) and every later call gives the same code.
class AtomicWriter {
 public:
  AtomicWriter() = default;
  /// Abandons a save that was not committed.
  ~AtomicWriter();
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  /// Starts a save to `path` (abandoning one under way). Nothing at `path` changes until commit.
  int open(const std::string& path, const SaveOptions& options = {});
  /// Buffers `text`; the file gets it in large pieces.
  int write(std::string_view text);
  /// Writes what is buffered, flushes it to the disk and makes it the file at the path.
  int commit();
  /// Gives the save up: the temporary file goes, the former file stays. A device or a pipe
  /// keeps what it was sent.
  void abandon();
  /// True between a successful open and commit, abandon or a failure.
  bool is_open() const { return fd_ >= 0; }

 private:
  int flush();
  int fail(int code);

  SaveOptions options_;
  std::string target_;     ///< the file that gets the content, links followed
  std::string temp_path_;  ///< empty when writing directly
  std::string buffer_;
  int fd_ = -1;
  int ticket_ = -1;  ///< the temporary's place in the signal handlers' registry
  int error_ = 0;    ///< the failure that ended the save
};

/// Makes `content` the whole new content of `path`, by the rules of AtomicWriter (its one-shot
/// use); returns 0 or the file error code.
int save_file(const std::string& path, std::string_view content, const SaveOptions& options = {});

}  // namespace tesmera
