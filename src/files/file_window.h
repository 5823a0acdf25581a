#pragma once
// The plain logic behind the file window (frmFile): joining a folder and a file name, listing a
// folder, the directory list (the folder's ancestors from the root, then its subfolders), which
// drive holds a folder, the title, the bytes of the path behind its text, and the OK command with
// its overwrite question. The window only shows what these give it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/texts.h"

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

/// What the file window shows and asks while its OK command runs.
class FileWindowPort {
 public:
  virtual ~FileWindowPort() = default;
  /// Shows the message of `code`, with `detail` (where and what went wrong; may be empty) as
  /// its second line, and returns when the user has closed it.
  virtual void show_file_error(int code, const Message& detail) = 0;
  /// Asks whether a save may replace `name` (the file's name as shown), which is already
  /// there; true for はい. Answers いいえ when the user closes the question.
  virtual bool confirm_overwrite(const std::string& name) = 0;
};

/// What file_window_ok returns when the user kept the existing file: nothing done, no error.
inline constexpr int kOverwriteDeclined = -1;

/// The OK command: carries out the operation of state.file_mode on `path` (its bytes as the
/// file system takes them). A save over an existing file asks first and does nothing when the
/// answer is いいえ (kOverwriteDeclined); a failure is shown through `port` with what the read
/// found. Returns 0, kOverwriteDeclined or the failure's code.
int file_window_ok(AnalysisState& state, const std::string& path, FileWindowPort& port);

/// The window's title: its caption, then the operation that OK will carry out, so a read never
/// looks like a save ("ﾌｧｲﾙ読込・保存 (変量保存)"); the caption alone for an unknown mode.
std::string file_window_title(int16_t file_mode);

/// A path as the bytes the file system gave (any encoding) and as its text is shown.
struct ShownPath {
  std::string bytes;
  std::string text;  ///< UTF-8, from path_for_display
};

/// The path as text to show: each part between separators through text_for_display, so that a
/// name in code page 932 among UTF-8 ones reads right. For display only.
std::string path_for_display(std::string_view bytes);

/// The bytes of the path that the text box holds (`text`, UTF-8). Where the text is the shown
/// form of a known path (the chosen file), or begins with that of a known folder followed by a
/// separator, the known bytes stand for that part, so a name that is not UTF-8 reaches the
/// file system as it came; the rest is the text's own bytes. `known` is tried in order.
std::string path_bytes_for_text(std::string_view text, const std::vector<ShownPath>& known);

}  // namespace tesmera
