#include "files/file_errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/number_text.h"
#include "core/analysis_state.h"
#include "files/cp932.h"

namespace tesmera {

namespace {

struct Prefix {
  int code;
  const char* text;
};

// The codes with a text of their own; every other code gets the general text.
constexpr Prefix kPrefixes[] = {
    {kErrBadFileName, "ﾌｧｲﾙ名または番号が不正です。(ｺｰﾄﾞ "},
    {kErrFileNotFound, "ﾌｧｲﾙが見つかりません。(ｺｰﾄﾞ "},
    {kErrBadFileMode, "ﾌｧｲﾙﾓｰﾄﾞが不正です。(ｺｰﾄﾞ "},
    {kErrFileAlreadyOpen, "ﾌｧｲﾙは既に開かれています。(ｺｰﾄﾞ "},
    {kErrDeviceIo, "ﾃﾞﾊﾞｲｽI/Oｴﾗｰです。(ｺｰﾄﾞ "},
    {kErrFileExists, "既に同名のﾌｧｲﾙが存在しています。(ｺｰﾄﾞ "},
    {kErrDiskFull, "ﾃﾞｨｽｸの空き容量が不足しています。(ｺｰﾄﾞ "},
    {kErrPastEnd, "ﾌｧｲﾙにこれ以上ﾃﾞｰﾀがありません。(ｺｰﾄﾞ "},
    {kErrTooManyFiles, "ﾌｧｲﾙが多すぎます。(ｺｰﾄﾞ "},
    {kErrDeviceUnavailable, "ﾃﾞﾊﾞｲｽが準備されていません。(ｺｰﾄﾞ "},
    {kErrPermissionDenied, "書き込みができません。(ｺｰﾄﾞ "},
    {kErrDiskNotReady, "ﾃﾞｨｽｸが準備されていません。(ｺｰﾄﾞ "},
    {kErrRenameAcrossDrives, "ﾃﾞｨｽｸは変更できません。(ｺｰﾄﾞ "},
    {kErrPathAccess, "ﾊﾟｽが無効です。(ｺｰﾄﾞ "},
    {kErrPathNotFound, "ﾊﾟｽが見つかりません。(ｺｰﾄﾞ "},
};

constexpr const char* kGeneralPrefix = "ｴﾗｰが発生しました。(ｺｰﾄﾞ ";

struct ErrnoCode {
  int errnum;
  int code;
};

// The one place where operating-system errors become the program's codes. A name too long for
// the system is a path the system cannot use, so it shares the path-error code 75.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kErrFileNotFound},
    {EACCES, kErrPermissionDenied}, {EPERM, kErrPermissionDenied},
    {EROFS, kErrPermissionDenied},
    {ENOSPC, kErrDiskFull},         {EDQUOT, kErrDiskFull},
    {ENOTDIR, kErrPathNotFound},
    {EISDIR, kErrPathAccess},       {ENAMETOOLONG, kErrPathAccess},
    {ELOOP, kErrPathAccess},
    {EMFILE, kErrTooManyFiles},     {ENFILE, kErrTooManyFiles},
    {EIO, kErrDeviceIo},
    {EEXIST, kErrFileExists},
    {ENXIO, kErrDeviceUnavailable}, {ENODEV, kErrDeviceUnavailable},
    {EXDEV, kErrRenameAcrossDrives},
    {EBADF, kErrBadFileName},
};

}  // namespace

int file_error_from_errno(int errnum) {
  for (const auto& entry : kErrnoCodes) {
    if (entry.errnum == errnum) return entry.code;
  }
  // No code of its own: keep the system's number visible behind the general text.
  return kErrOsBase + errnum;
}

int file_error_for_path(int errnum, const std::string& path) {
  if (errnum == ENOENT) {
    std::string::size_type slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      std::string folder = path.substr(0, slash);
      struct stat info{};
      if (::stat(folder.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return kErrPathNotFound;
      }
    }
  }
  return file_error_from_errno(errnum);
}

std::string file_error_message(int code) {
  const char* prefix = kGeneralPrefix;
  for (const auto& entry : kPrefixes) {
    if (entry.code == code) {
      prefix = entry.text;
      break;
    }
  }
  std::string text(prefix);
  text += integer_to_text(code);
  text += ')';
  return text;
}

namespace {

// Characters of a field that a message shows; a longer field is cut and ends with "…".
constexpr std::size_t kShownCharacters = 40;

// The field as one short line: decoded for display, line ends and other control characters
// shown as U+FFFD (a quoted field may hold them), cut after kShownCharacters characters.
std::string shown_field(std::string_view bytes) {
  const std::string text = text_for_display(bytes);
  std::string out;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (characters == kShownCharacters) {
      out += "…";
      break;
    }
    if (lead < 0x20 || lead == 0x7F) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text, i, length);
    }
    ++characters;
    i += length;
  }
  return out;
}

std::string at_line(int line) { return integer_to_text(line) + "行目"; }

std::string at_field(const FileErrorDetail& d) {
  return at_line(d.line) + " " + integer_to_text(d.field) + "番目の値 \"" + shown_field(d.text) +
         "\"";
}

}  // namespace

std::string file_error_detail_text(const FileErrorDetail& detail, std::string_view table_hint) {
  using Kind = FileErrorDetail::Kind;
  switch (detail.kind) {
    case Kind::none:
      break;
    case Kind::not_a_number:
      return at_field(detail) + " は数値ではありません。";
    case Kind::header_row:
      return at_field(detail) + " は見出しのようです。" + std::string(table_hint);
    case Kind::sample_count:
      return at_line(detail.line) + "のサンプル数 " + shown_field(detail.text) + " は 2～" +
             integer_to_text(kMaxSamples) + " の範囲外です。";
    case Kind::var_count:
      return at_line(detail.line) + "の変量数 " + shown_field(detail.text) + " は 2～" +
             integer_to_text(kMaxVars) + " の範囲外です。";
  }
  return {};
}

std::string file_error_message(int code, const FileErrorDetail& detail,
                               std::string_view table_hint) {
  std::string text = file_error_message(code);
  if (const std::string more = file_error_detail_text(detail, table_hint); !more.empty()) {
    text += '\n';
    text += more;
  }
  return text;
}

}  // namespace tesmera
