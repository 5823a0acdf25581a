/*
 * Holds the logic behind a file window without drawing anything: it lists folders, finds the
 * volume a folder lies on and runs the chosen read or save. Listings and codes come back as plain
 * values, while questions and messages go out through the port the caller passes in. Paths exist
 * in two forms, the bytes that name a file and UTF-8 text for the screen; path_for_display makes
 * the text, and path_bytes_for_text gets back to the bytes through pairs the caller supplies.
 * Nothing is remembered between calls.
 */
#include "files/file_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/texts.h"
#include "files/cp932.h"
#include "files/file_errors.h"
#include "files/file_operations.h"

namespace tesmera {

namespace {

namespace fs = std::filesystem;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names that differ only in ASCII case give false in both directions, so byte order decides:
// "A.csv" comes before "a.csv". Without that last step std::sort could leave such names in either
// order.
bool name_less(const std::string& a, const std::string& b) {
  const auto folded = std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](char x, char y) { return ascii_lower(x) < ascii_lower(y); });
  const auto folded_rev = std::lexicographical_compare(
      b.begin(), b.end(), a.begin(), a.end(),
      [](char x, char y) { return ascii_lower(x) < ascii_lower(y); });
  if (folded != folded_rev) return folded;
  return a < b;
}

// A folder that is not there is a missing path (76), not a missing file (53).
int folder_error_code(const std::error_code& ec) {
  if (ec.value() == ENOENT) return kErrPathNotFound;
  // ENOTDIR also ends as 76, through the shared table; an errno with no entry there becomes 1000
  // plus its number.
  return file_error_from_errno(ec.value());
}

// The size test keeps the root: "///" shrinks to "/", not to nothing. The result is a view into
// the caller's characters.
std::string_view without_trailing_separators(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return p;
}

}  // namespace

std::string join_folder_file(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// For "/home/a" with subfolder "x" the rows are "/" at level 0, "/home" at 1, "/home/a" at 2 and
// "/home/a/x" at 3. The flag is true down to the folder itself and false for its subfolders.
std::vector<DirListEntry> directory_entries(std::string_view folder,
                                            const std::vector<std::string>& subfolders) {
  std::vector<DirListEntry> out;
  out.push_back({"/", "/", 0, true});
  std::string path;
  int level = 0;
  std::size_t pos = 0;
  while (pos < folder.size()) {
    if (folder[pos] == '/') {
      ++pos;
      continue;
    }
    const std::size_t end = std::min(folder.find('/', pos), folder.size());
    const std::string_view part = folder.substr(pos, end - pos);
    path += '/';
    path += part;
    out.push_back({path, std::string(part), ++level, true});
    pos = end;
  }
  const std::string here = path.empty() ? std::string("/") : path;
  for (const auto& name : subfolders) {
    out.push_back({join_folder_file(here, name), name, level + 1, false});
  }
  return out;
}

FolderListing list_folder(const std::string& folder) {
  FolderListing out;
  std::error_code ec;
  const auto st = fs::status(folder, ec);
  if (ec) {
    out.error = folder_error_code(ec);
    return out;
  }
  if (!fs::is_directory(st)) {
    out.error = kErrPathNotFound;
    return out;
  }
  fs::directory_iterator it(folder, ec);
  if (ec) {
    out.error = folder_error_code(ec);
    return out;
  }
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // A separate error code, so that one unreadable entry is listed as a file instead of ending
    // the whole listing.
    std::error_code entry_ec;
    // A link is shown as what it points at; a broken one, like any other non-folder, as a file.
    const bool is_dir = it->is_directory(entry_ec);
    auto name = it->path().filename().string();
    (is_dir && !entry_ec ? out.subfolders : out.files).push_back(std::move(name));
  }
  // A failed increment also ends the loop, so only ec tells a broken listing from a finished one;
  // the names gathered so far are dropped.
  if (ec) {
    out = FolderListing{};
    out.error = folder_error_code(ec);
    return out;
  }
  std::sort(out.subfolders.begin(), out.subfolders.end(), name_less);
  std::sort(out.files.begin(), out.files.end(), name_less);
  return out;
}

// The longest root that holds the folder wins, and roots.size() means none does. With roots "/",
// "/mnt" and "/mnt/usb", the folder "/mnt/usb2" gives index 1: after "/mnt/usb" comes "2", not a
// separator.
std::size_t volume_index_for(const std::vector<std::string>& roots, std::string_view folder) {
  folder = without_trailing_separators(folder);
  std::size_t best = roots.size();
  std::size_t best_len = 0;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const std::string_view root = without_trailing_separators(roots[i]);
    if (root.empty() || root.front() != '/') continue;
    const bool holds =
        root == "/" ||
        (folder.substr(0, root.size()) == root &&
         (folder.size() == root.size() || folder[root.size()] == '/'));
    if (holds && (best == roots.size() || root.size() > best_len)) {
      best = i;
      best_len = root.size();
    }
  }
  return best;
}

// Declining returns before anything is written and shows no error. A failed save leaves the detail
// empty, since only a read fills it.
int file_window_ok(AnalysisState& state, const std::string& path, FileWindowPort& port) {
  const bool save = state.file_mode == kFileSaveVariables || state.file_mode == kFileSaveReport;
  struct stat info{};
  // Only a regular file is replaced (through a link, the file it names); a folder or a device
  // fails or is written as it is, and a name not yet there is simply created.
  if (save && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    const std::string::size_type slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!port.confirm_overwrite(text_for_display(name))) return kOverwriteDeclined;
  }
  FileErrorDetail detail;
  const int code = perform_file_operation(state, path, &detail);
  if (code != 0) port.show_file_error(code, file_error_detail_text(detail));
  return code;
}

std::string file_window_title(int16_t file_mode) {
  // Whole titles, each translated as one.
  switch (file_mode) {
    case kFileRead:
      return TESMERA_TR_NOOP("tesmera", "ﾌｧｲﾙ読込・保存 (変量読込)");
    case kFileSaveVariables:
      return TESMERA_TR_NOOP("tesmera", "ﾌｧｲﾙ読込・保存 (変量保存)");
    case kFileSaveReport:
      return TESMERA_TR_NOOP("tesmera", "ﾌｧｲﾙ読込・保存 (解の保存)");
    default:
      return TESMERA_TR_NOOP("tesmera", "ﾌｧｲﾙ読込・保存");
  }
}

// Each part is decoded by itself, so a CP932 folder name does not change how a UTF-8 name beside
// it is read.
std::string path_for_display(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos <= bytes.size()) {
    const std::size_t end = std::min(bytes.find('/', pos), bytes.size());
    out += text_for_display(bytes.substr(pos, end - pos));
    if (end == bytes.size()) break;
    out += '/';
    pos = end + 1;
  }
  return out;
}

// The first matching pair wins, so the order of the list matters. What follows a known folder is
// kept as typed.
std::string path_bytes_for_text(std::string_view text, const std::vector<ShownPath>& known) {
  for (const ShownPath& k : known) {
    if (k.text.empty()) continue;
    if (text == k.text) return k.bytes;
    const std::string_view head = text.substr(0, k.text.size());
    if (head != k.text) continue;
    // Not empty here, because equal texts have already returned; front() relies on that.
    const std::string_view rest = text.substr(k.text.size());
    // The known folder, then a separator: unless the folder's text ends with one already.
    if (k.text.back() == '/' || rest.front() == '/') return k.bytes + std::string(rest);
  }
  return std::string(text);
}

}  // namespace tesmera
