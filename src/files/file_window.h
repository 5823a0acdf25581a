#pragma once
// The plain logic behind the file window (frmFile): joining a folder and a file name, listing a
// folder, the directory list (the folder's ancestors from the root, then its subfolders), which
// drive holds a folder, and the OK command. The window only shows what these give it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_state.h"

namespace tesmera {

/// `folder`, then "/" unless `folder` already ends with one, then `name`.
std::string join_folder_file(std::string_view folder, std::string_view name);

/// One line of the directory list.
struct DirListEntry {
  std::string path;   ///< the folder this line stands for
  std::string label;  ///< what the line shows: "/" for the root, else the folder's own name
  int level = 0;      ///< indentation: 0 for the root, one more per step down
  bool open = false;  ///< true for the chosen folder and its ancestors, false for subfolders
};

/// The directory list of an absolute `folder`: the root, each ancestor down to `folder` itself,
/// then `subfolders` (names inside `folder`) one level deeper, in the order given. Repeated or
/// trailing separators in `folder` are ignored.
std::vector<DirListEntry> directory_entries(std::string_view folder,
                                            const std::vector<std::string>& subfolders);

/// What a folder holds, split the way the two lists show it.
struct FolderListing {
  int error = 0;                        ///< 0, or the file error code when it cannot be listed
  std::vector<std::string> subfolders;  ///< names of folders (links to folders included)
  std::vector<std::string> files;       ///< names of everything else, hidden ones included
};

/// Lists `folder`, both lists sorted by name (ASCII letters compared without case, ties in byte
/// order). A folder that does not exist gives the path-not-found code.
FolderListing list_folder(const std::string& folder);

/// Index of the entry of `roots` (mount points) that holds `folder`: the longest root that is
/// `folder` itself or one of its ancestors; roots.size() when none does.
std::size_t volume_index_for(const std::vector<std::string>& roots, std::string_view folder);

/// Where the file window shows a file error.
class ErrorBoxPort {
 public:
  virtual ~ErrorBoxPort() = default;
  /// Shows the message of `code` and returns when the user has closed it.
  virtual void show_file_error(int code) = 0;
};

/// The OK command: carries out the operation of state.file_mode on `path`; a failure is shown
/// through `box`. Returns 0 or the failure's code.
int file_window_ok(AnalysisState& state, const std::string& path, ErrorBoxPort& box);

}  // namespace tesmera
