#include "files/file_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace tesmera {
namespace {

const std::string kGeneral = "ｴﾗｰが発生しました。(ｺｰﾄﾞ ";

TEST(FileErrors, MessageIsPrefixCodeAndParenthesis) {
  EXPECT_EQ(file_error_message(53), "ﾌｧｲﾙが見つかりません。(ｺｰﾄﾞ 53)");
  EXPECT_EQ(file_error_message(62), "ﾌｧｲﾙにこれ以上ﾃﾞｰﾀがありません。(ｺｰﾄﾞ 62)");
  EXPECT_EQ(file_error_message(61), "ﾃﾞｨｽｸの空き容量が不足しています。(ｺｰﾄﾞ 61)");
  EXPECT_EQ(file_error_message(340), kGeneral + "340)");
  EXPECT_EQ(file_error_message(6), kGeneral + "6)");
}

TEST(FileErrors, CodesWithATextOfTheirOwn) {
  for (int code : {52, 53, 54, 55, 57, 58, 61, 62, 67, 68, 70, 71, 74, 75, 76}) {
    std::string message = file_error_message(code);
    EXPECT_NE(message.substr(0, kGeneral.size()), kGeneral) << code;
    EXPECT_EQ(message.substr(message.size() - std::to_string(code).size() - 1),
              std::to_string(code) + ")");
  }
  for (int code : {56, 59, 60, 63, 64, 65, 66, 69, 72, 73, 5, 9, 13, 1022}) {
    EXPECT_EQ(file_error_message(code), kGeneral + std::to_string(code) + ")") << code;
  }
}

TEST(FileErrors, ErrnoTable) {
  struct Case {
    int errnum;
    int code;
  };
  const Case cases[] = {
      {ENOENT, 53}, {EACCES, 70}, {EPERM, 70},   {EROFS, 70},        {ENOSPC, 61},
      {EDQUOT, 61}, {ENOTDIR, 76}, {EISDIR, 75}, {ENAMETOOLONG, 75}, {ELOOP, 75},
      {EMFILE, 67}, {ENFILE, 67},  {EIO, 57},    {EEXIST, 58},       {ENXIO, 68},
      {ENODEV, 68}, {EXDEV, 74},   {EBADF, 52},  {EINVAL, kErrOsBase + EINVAL},
  };
  for (const auto& c : cases) EXPECT_EQ(file_error_from_errno(c.errnum), c.code) << c.errnum;
  EXPECT_EQ(file_error_message(file_error_from_errno(EINVAL)),
            kGeneral + std::to_string(1000 + EINVAL) + ")");
}

}  // namespace
}  // namespace tesmera
