#pragma once
// The temporary files of saves under way, for the one case their owners cannot clean up: the
// process being ended by SIGINT or SIGTERM. The handlers remove them, then let the signal do
// what it did before (a previous handler runs; the default ends the process with the signal's
// status).
//
// This is the program's one global besides the determinant's worker pool: a signal handler can
// reach nothing else. It is a fixed array of path buffers with atomic flags, so the handler
// reads it without locks or allocation.

#include <string>

namespace tesmera::temporaries {

/// Places for temporaries under way at once; a save beyond them goes on untracked.
inline constexpr int kSlots = 64;

/// Tracks `path` (made absolute against the current folder) until untrack; installs the
/// handlers on the first call. A ticket, or -1 when every place is taken or the path is too
/// long to keep.
int track(const std::string& path);

/// Stops tracking (the file was renamed or removed); -1 is ignored.
void untrack(int ticket);

/// How many paths are tracked now (for tests).
int tracked_count();

}  // namespace tesmera::temporaries
