#include "files/file_errors.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/number_text.h"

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

}  // namespace tesmera
