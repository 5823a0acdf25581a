#pragma once
// The busy marker: an empty file "$$$_kanvo" in the temp folder that exists while an analysis
// runs. The busy indicator (pelmo) polls it and goes away when it is gone. The folder is shared
// by every user, so the marker is never created through a symbolic link planted at its name,
// and only the file this process created is ever removed.

#include <filesystem>
#include <sys/types.h>

#include "core/temp_folder.h"

namespace tesmera {

inline constexpr const char* kBusyMarkerName = "$$$_kanvo";

/// temp_folder() / kBusyMarkerName.
std::filesystem::path busy_marker_path();

/// Creates the marker at `path` on construction (empty, mode 0600, never following a link nor
/// waiting on a pipe, closed at once) and removes it on destruction, ignoring every error. A
/// marker left by an earlier run is taken over; anything else at the name (a link, a folder, a
/// pipe, a file with another name or owner) means no marker: created() is false and nothing is
/// touched, then or later.
class BusyMarker {
 public:
  explicit BusyMarker(std::filesystem::path path = busy_marker_path());
  ~BusyMarker();
  BusyMarker(const BusyMarker&) = delete;
  BusyMarker& operator=(const BusyMarker&) = delete;

  bool created() const { return created_; }
  const std::filesystem::path& path() const { return path_; }

  /// Removes the marker now (once); later calls and the destructor do nothing.
  void remove() noexcept;

 private:
  std::filesystem::path path_;
  bool created_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace tesmera
