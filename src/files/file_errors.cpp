#include "files/file_errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/number_text.h"
#include "core/analysis_state.h"
#include "core/texts.h"
#include "files/cp932.h"

namespace tesmera {

namespace {

struct CodeText {
  int code;
  const char* text;  ///< a template: %1 is the code
};

// The codes with a text of their own; every other code gets the general text.
constexpr CodeText kCodeTexts[] = {
    {kErrBadFileName, TESMERA_TR_NOOP("tesmera", "ﾌｧｲﾙ名または番号が不正です。(ｺｰﾄﾞ %1)")},
    {kErrFileNotFound, TESMERA_TR_NOOP("tesmera", "ﾌｧｲﾙが見つかりません。(ｺｰﾄﾞ %1)")},
    {kErrBadFileMode, TESMERA_TR_NOOP("tesmera", "ﾌｧｲﾙﾓｰﾄﾞが不正です。(ｺｰﾄﾞ %1)")},
    {kErrFileAlreadyOpen, TESMERA_TR_NOOP("tesmera", "ﾌｧｲﾙは既に開かれています。(ｺｰﾄﾞ %1)")},
    {kErrDeviceIo, TESMERA_TR_NOOP("tesmera", "ﾃﾞﾊﾞｲｽI/Oｴﾗｰです。(ｺｰﾄﾞ %1)")},
    {kErrFileExists, TESMERA_TR_NOOP("tesmera", "既に同名のﾌｧｲﾙが存在しています。(ｺｰﾄﾞ %1)")},
    {kErrDiskFull, TESMERA_TR_NOOP("tesmera", "ﾃﾞｨｽｸの空き容量が不足しています。(ｺｰﾄﾞ %1)")},
    {kErrPastEnd, TESMERA_TR_NOOP("tesmera", "ﾌｧｲﾙにこれ以上ﾃﾞｰﾀがありません。(ｺｰﾄﾞ %1)")},
    {kErrTooManyFiles, TESMERA_TR_NOOP("tesmera", "ﾌｧｲﾙが多すぎます。(ｺｰﾄﾞ %1)")},
    {kErrDeviceUnavailable, TESMERA_TR_NOOP("tesmera", "ﾃﾞﾊﾞｲｽが準備されていません。(ｺｰﾄﾞ %1)")},
    {kErrPermissionDenied, TESMERA_TR_NOOP("tesmera", "書き込みができません。(ｺｰﾄﾞ %1)")},
    {kErrDiskNotReady, TESMERA_TR_NOOP("tesmera", "ﾃﾞｨｽｸが準備されていません。(ｺｰﾄﾞ %1)")},
    {kErrRenameAcrossDrives, TESMERA_TR_NOOP("tesmera", "ﾃﾞｨｽｸは変更できません。(ｺｰﾄﾞ %1)")},
    {kErrPathAccess, TESMERA_TR_NOOP("tesmera", "ﾊﾟｽが無効です。(ｺｰﾄﾞ %1)")},
    {kErrPathNotFound, TESMERA_TR_NOOP("tesmera", "ﾊﾟｽが見つかりません。(ｺｰﾄﾞ %1)")},
};

constexpr const char* kGeneralText = TESMERA_TR_NOOP("tesmera", "ｴﾗｰが発生しました。(ｺｰﾄﾞ %1)");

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

Message file_error_message(int code) {
  const char* text = kGeneralText;
  for (const auto& entry : kCodeTexts) {
    if (entry.code == code) {
      text = entry.text;
      break;
    }
  }
  return message(text, {integer_to_text(code)});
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

// The header-row line with each front end's own hint: one sentence to the translation.
const char* header_row_line(TableHint hint) {
  return hint == TableHint::batch
             ? TESMERA_TR_NOOP("tesmera",
                               "%1行目 %2番目の値 \"%3\" は見出しのようです。見出しのある表は --table を付けると"
                               "読み込めます。")
             : TESMERA_TR_NOOP("tesmera",
                               "%1行目 %2番目の値 \"%3\" は見出しのようです。見出しのある表は「ファイル」メニューの"
                               "「表を読み込む」で読み込めます。");
}

Message field_text(const char* text, const FileErrorDetail& d) {
  return message(text, {integer_to_text(d.line), integer_to_text(d.field), shown_field(d.text)});
}

Message count_text(const char* text, const FileErrorDetail& d, int high) {
  return message(text, {integer_to_text(d.line), shown_field(d.text), integer_to_text(high)});
}

}  // namespace

Message file_error_detail_text(const FileErrorDetail& detail, TableHint hint) {
  using Kind = FileErrorDetail::Kind;
  switch (detail.kind) {
    case Kind::none:
      break;
    case Kind::not_a_number:
      return field_text(
          TESMERA_TR_NOOP("tesmera", "%1行目 %2番目の値 \"%3\" は数値ではありません。"), detail);
    case Kind::header_row:
      return field_text(header_row_line(hint), detail);
    case Kind::sample_count:
      return count_text(
          TESMERA_TR_NOOP("tesmera", "%1行目のサンプル数 %2 は 2～%3 の範囲外です。"), detail,
          kMaxSamples);
    case Kind::var_count:
      return count_text(TESMERA_TR_NOOP("tesmera", "%1行目の変量数 %2 は 2～%3 の範囲外です。"),
                        detail, kMaxVars);
    case Kind::output_is_input:
      return message(TESMERA_TR_NOOP("tesmera", "出力先が読み込み中の入力と同じファイルです。"));
  }
  return {};
}

std::vector<Message> file_error_message(int code, const FileErrorDetail& detail,
                                        TableHint hint) {
  std::vector<Message> lines{file_error_message(code)};
  if (Message more = file_error_detail_text(detail, hint); !more.empty()) {
    lines.push_back(std::move(more));
  }
  return lines;
}

}  // namespace tesmera
