#pragma once
// tesmera-cli's whole job, apart from the process itself: read the variables file, run the same
// analysis as the desktop program and write what it would show or save.

#include <string>
#include <vector>

namespace tesmera::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;     ///< no data, determinant 0, not converged
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFileError = 3;

/// Runs with the arguments after the program name. Output goes to `out_fd` (or the -o file);
/// messages for standard error are appended to `messages`. Returns the exit status.
int run(const std::vector<std::string>& args, int out_fd, std::string& messages);

}  // namespace tesmera::cli
