#pragma once
// The suite's version and title, fixed at build time from the project version in CMake, so the
// program, the version-check tool and the version box always agree.

#include <cstdint>

#ifndef TESMERA_VERSION_MAJOR
#error "TESMERA_VERSION_MAJOR must come from the build (tesmera_core's compile definitions)"
#endif

namespace tesmera {

inline constexpr int16_t kVersionMajor = TESMERA_VERSION_MAJOR;
inline constexpr int16_t kVersionMinor = TESMERA_VERSION_MINOR;
inline constexpr int16_t kVersionRevision = TESMERA_VERSION_PATCH;
inline constexpr const char* kProgramTitle = "Tesmera";

}  // namespace tesmera
