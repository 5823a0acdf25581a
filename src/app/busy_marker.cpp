#include "app/busy_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace tesmera {

std::filesystem::path busy_marker_path() { return temp_folder() / kBusyMarkerName; }

BusyMarker::BusyMarker(std::filesystem::path path) : path_(std::move(path)) {
  // O_NOFOLLOW: a link planted at the marker's name makes the open fail instead of writing
  // through it. O_NONBLOCK: a pipe planted there fails at once instead of waiting for a reader.
  constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path_.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
  const bool fresh = fd >= 0;
  if (!fresh && errno == EEXIST) fd = ::open(path_.c_str(), kFlags);
  if (fd < 0) return;
  struct stat st {};
  // Something already at the name is taken over only when it can be nothing but a marker left
  // by an earlier run of ours: a regular file of ours with no other name (a hard link to a file
  // elsewhere would be emptied with it).
  const bool usable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      (fresh || (st.st_uid == ::geteuid() && st.st_nlink == 1 &&
                                 ::ftruncate(fd, 0) == 0));
  if (usable) {
    created_ = true;
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  ::close(fd);
}

BusyMarker::~BusyMarker() { remove(); }

void BusyMarker::remove() noexcept {
  if (!created_) return;
  created_ = false;
  // Remove only the very file we created: if something else now lies at the name (a folder, a
  // link, another file), it is not ours and stays. unlink never follows a link.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) || st.st_dev != device_ || st.st_ino != inode_) return;
  if (st.st_uid != ::geteuid()) return;
  (void)::unlink(path_.c_str());
}

}  // namespace tesmera
