/*
 * Picks the folder from the environment first and asks the standard library only when neither
 * variable holds text.
 */
#include "core/temp_folder.h"

#include <cstdlib>
#include <system_error>

namespace tesmera {

namespace {

const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? value : nullptr;
}

}  // namespace

std::filesystem::path temp_folder() {
  if (const char* temp = non_empty_env("TEMP")) return temp;
  if (const char* tmpdir = non_empty_env("TMPDIR")) return tmpdir;
  std::error_code ec;
  // The error_code overload reports a failure instead of throwing, so control reaches the /tmp
  // fallback.
  std::filesystem::path system = std::filesystem::temp_directory_path(ec);
  if (ec || system.empty()) return "/tmp";
  return system;
}

}  // namespace tesmera
