#pragma once
// File error codes (the run-time numbers of the file layer) and the text of their message box.

#include <string>
#include <string_view>
#include <vector>

#include "core/texts.h"

namespace tesmera {

inline constexpr int kErrGeneral = 5;           ///< an operation the program cannot carry out
inline constexpr int kErrOverflow = 6;          ///< a count too large for 16 bits
inline constexpr int kErrOutOfRange = 9;        ///< a count beyond the tables
inline constexpr int kErrTypeMismatch = 13;     ///< a field that is not a number
inline constexpr int kErrBadFileName = 52;
inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrBadFileMode = 54;
inline constexpr int kErrFileAlreadyOpen = 55;
inline constexpr int kErrDeviceIo = 57;
inline constexpr int kErrFileExists = 58;
inline constexpr int kErrDiskFull = 61;
inline constexpr int kErrPastEnd = 62;          ///< the read ran past the end of the file
inline constexpr int kErrTooManyFiles = 67;
inline constexpr int kErrDeviceUnavailable = 68;
inline constexpr int kErrPermissionDenied = 70;
inline constexpr int kErrDiskNotReady = 71;
inline constexpr int kErrRenameAcrossDrives = 74;
inline constexpr int kErrPathAccess = 75;
inline constexpr int kErrPathNotFound = 76;
inline constexpr int kErrNoSuchOption = 340;    ///< a variable count below 2
/// An operating-system error with no code of its own becomes kErrOsBase + errno: the general
/// text, with the system's number still readable in it.
inline constexpr int kErrOsBase = 1000;

/// The program's code for an operating-system error number (errno).
int file_error_from_errno(int errnum);

/// The same for an error met while opening `path`: a missing file in a missing folder is a path
/// that was not found (76) rather than a file that was not found (53).
int file_error_for_path(int errnum, const std::string& path);

/// The message box text: the prefix for `code`, the code as integer text, and ")".
Message file_error_message(int code);

/// Where a read failed and what it found there, as plain data; the code alone says only which
/// kind of failure it was.
struct FileErrorDetail {
  enum class Kind {
    none,          ///< nothing more to say than the code
    not_a_number,  ///< the field at line/field is not a number (code 13)
    sample_count,  ///< the sample count `text` lies outside 2..1000 (code 9 or 6)
    var_count,     ///< the variable count `text` lies outside 2..10 (code 9, 340 or 6)
    header_row,    ///< line 1 holds names, not counts: a table with a header (code 13)
    output_is_input,  ///< a save named the input being read (code 55), refused
  };
  Kind kind = Kind::none;
  int line = 0;      ///< line of the field, from 1
  int field = 0;     ///< place of the field on its line, from 1
  std::string text;  ///< the field as the file holds it (its bytes, any encoding)
};

/// How the front end that shows a header-row detail reads a table with a header: the
/// window's 表を読み込む, or tesmera-cli's --table.
enum class TableHint { import_dialog, batch };

/// The second line of the message: where and what; empty for Kind::none. A header row ends
/// with how the front end `hint` names reads such a table.
Message file_error_detail_text(const FileErrorDetail& detail,
                               TableHint hint = TableHint::import_dialog);

/// file_error_message, then the detail's line when there is one.
std::vector<Message> file_error_message(int code, const FileErrorDetail& detail,
                                        TableHint hint = TableHint::import_dialog);

}  // namespace tesmera
