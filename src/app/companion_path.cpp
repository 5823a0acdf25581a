/*
 * Vets the name and folder, settles on one folder, then tests the single candidate there; a
 * companion missing from an existing installed folder yields nothing, with no second look beside
 * the program.
 */
#include "app/companion_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#ifndef TESMERA_COMPANION_FOLDER
#define TESMERA_COMPANION_FOLDER "../libexec/tesmera"
#endif

namespace tesmera {

namespace {

bool is_bare_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

bool is_program(const std::filesystem::path& path) {
  struct stat info{};
  // stat follows links, so a link to an executable file passes; directories can pass X_OK too,
  // hence the S_ISREG test.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::filesystem::path installed_companion_folder() { return TESMERA_COMPANION_FOLDER; }

std::optional<std::filesystem::path> companion_path(const std::filesystem::path& program_folder,
                                                    std::string_view name) {
  if (!is_bare_name(name) || !program_folder.is_absolute()) return std::nullopt;
  // An installed program's folder decides alone: a program of the same name in a shared bin/
  // (/usr/bin) may be another package's.
  const std::filesystem::path installed = program_folder / installed_companion_folder();
  // With an error code a failed lookup does not throw but counts as no directory, choosing
  // program_folder.
  std::error_code ec;
  const std::filesystem::path folder =
      std::filesystem::is_directory(installed, ec) ? installed : program_folder;
  std::filesystem::path candidate = folder / name;
  if (!is_program(candidate)) return std::nullopt;
  return candidate;
}

}  // namespace tesmera
