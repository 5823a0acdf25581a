#pragma once
// Where the suite's companion programs (pelmo, sorvek) are. An installed program finds them in
// <prefix>/libexec/tesmera beside its <prefix>/bin; a program run from the build tree finds
// them in its own folder. Never in PATH or the current folder: a program of that name there
// may be anything.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tesmera {

/// The companion folder of an installed program, relative to the program's own folder
/// (../libexec/tesmera with the usual install folders).
std::filesystem::path installed_companion_folder();

/// The companion `name` (a bare file name) of the program whose executable lies in the absolute
/// folder `program_folder`. Where <program_folder>/../libexec/tesmera exists the program is
/// installed and only that folder counts; otherwise the companion lies beside the program.
/// Nothing when the name is not bare, the folder is relative, or no executable regular file
/// is found.
std::optional<std::filesystem::path> companion_path(const std::filesystem::path& program_folder,
                                                    std::string_view name);

}  // namespace tesmera
