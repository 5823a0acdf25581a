#pragma once
// Where the file operations meet the operating system: the few calls that can fail half-way,
// behind a seam that tests replace to make a read or a save fail where they want.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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

/// Makes `content` the whole new content of `path`; returns 0 or the file error code.
///
/// Over a regular file, or where no file is yet: writes a temporary file with an unpredictable
/// name beside the target, flushes it to the disk and renames it over the target only when it
/// is complete, so that a failure leaves the former file as it was and no temporary file
/// behind. The former file's permissions carry over, and a file the user may not write is
/// refused as a write in place would be. A symbolic link stays a link: the save replaces, or
/// creates, the file it names (through a chain of links, relative ones read against their own
/// folder); the temporary file goes beside that file. A loop of links is a path error (75).
/// Over anything else (a device such as /dev/full, a pipe): writes to it directly.
int save_file(const std::string& path, std::string_view content, const FileOps& ops = {});

}  // namespace tesmera
