#pragma once
// The temp folder every part of the program uses: for the busy marker, for a table read from a
// pipe, and for the busy indicator, which must look in the same place.

#include <filesystem>

namespace tesmera {

/// The temp folder: TEMP, else TMPDIR, else the system's temp folder (empty values count as
/// unset).
std::filesystem::path temp_folder();

}  // namespace tesmera
