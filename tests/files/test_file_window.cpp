// The file window's plain logic: path joining, the directory list, folder listing, which drive
// holds a folder, the title, the bytes behind a shown path, and the OK command with its error
// box and its overwrite question.

#include "files/file_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_errors.h"
#include "files/file_operations.h"
#include "files/cp932.h"
#include "scripted_file_window.h"
#include "temp_folder.h"

namespace tesmera {
namespace {

namespace fs = std::filesystem;

using testing::TempFolder;
using testing::write_bytes;

// A separator is added only if the folder does not end with one already.
TEST(JoinFolderFile, AddsOneSeparatorOnly) {
  struct Case {
    const char* folder;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/user", "data.csv", "/home/user/data.csv"},
      {"/", "data.csv", "/data.csv"},               // the root already ends with the separator
      {"/mnt/usb/", "report.txt", "/mnt/usb/report.txt"},
      {"/tmp/ｻﾝﾌﾟﾙ", "変量.csv", "/tmp/ｻﾝﾌﾟﾙ/変量.csv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(join_folder_file(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
  }
}

// The list holds the path from the root down to the current folder, marked open, and then that
// folder's subfolders, all one level deeper and not open. For /home/user the folder itself is at
// level 2 and alpha and beta are at level 3.
TEST(DirectoryEntries, AncestorsFromTheRootThenSubfolders) {
  const auto entries = directory_entries("/home/user", {"alpha", "beta"});
  // Stops the test on a wrong size, since the loop below uses the same index in the expected
  // lists.
  ASSERT_EQ(entries.size(), 5u);
  const std::vector<std::string> paths = {"/", "/home", "/home/user", "/home/user/alpha",
                                          "/home/user/beta"};
  const std::vector<std::string> labels = {"/", "home", "user", "alpha", "beta"};
  const std::vector<int> levels = {0, 1, 2, 3, 3};
  const std::vector<bool> open = {true, true, true, false, false};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].path, paths[i]);
    EXPECT_EQ(entries[i].label, labels[i]);
    EXPECT_EQ(entries[i].level, levels[i]);
    EXPECT_EQ(entries[i].open, open[i]);
  }
}

TEST(DirectoryEntries, AtTheRootAndWithStraySeparators) {
  const auto root = directory_entries("/", {"etc"});
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(root[0].path, "/");
  EXPECT_EQ(root[1].path, "/etc");  // one separator, not two
  EXPECT_EQ(root[1].level, 1);
  EXPECT_FALSE(root[1].open);

  // Repeated and trailing separators must not produce entries with empty names.
  const auto messy = directory_entries("//home///user/", {"x"});
  const auto clean = directory_entries("/home/user", {"x"});
  ASSERT_EQ(messy.size(), clean.size());
  for (std::size_t i = 0; i < clean.size(); ++i) EXPECT_EQ(messy[i].path, clean[i].path);
}

// Links are judged by what they lead to: a link to a folder counts as a subfolder. Whatever is not
// a folder goes among the files, even a link that leads nowhere or a pipe. The order is by bytes,
// so the dot comes first and capitals come before small letters: A.txt, a.txt, b.csv.
TEST(ListFolder, SplitsFoldersFromFilesAndSortsByName) {
  TempFolder dir;
  const fs::path& d = dir.path();
  write_bytes(d / "b.csv", "");
  write_bytes(d / "A.txt", "");
  write_bytes(d / "a.txt", "");
  write_bytes(d / ".hidden", "");
  fs::create_directory(d / "sub");
  fs::create_directory(d / ".hsub");
  fs::create_directory_symlink(d / "sub", d / "Link_to_sub");
  fs::create_symlink(d / "nowhere", d / "dangling");
  ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);

  const FolderListing listing = list_folder(d.string());
  EXPECT_EQ(listing.error, 0);
  EXPECT_EQ(listing.subfolders, (std::vector<std::string>{".hsub", "Link_to_sub", "sub"}));
  EXPECT_EQ(listing.files,
            (std::vector<std::string>{".hidden", "A.txt", "a.txt", "b.csv", "dangling", "pipe"}));
}

// A folder that is missing, a path that names a file and a path that runs through a file all give
// the same code.
TEST(ListFolder, MissingFolderOrAFileGivesPathNotFound) {
  TempFolder dir;
  write_bytes(dir.path() / "plain.txt", "");
  EXPECT_EQ(list_folder((dir.path() / "gone").string()).error, kErrPathNotFound);
  EXPECT_EQ(list_folder((dir.path() / "plain.txt").string()).error, kErrPathNotFound);
  EXPECT_EQ(list_folder((dir.path() / "plain.txt" / "x").string()).error, kErrPathNotFound);
}

TEST(ListFolder, FolderWithoutPermissionGivesPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempFolder dir;
  const fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  write_bytes(locked / "inside.csv", "");
  // Without any permission the folder exists but cannot be read, which must be told apart from a
  // missing one.
  fs::permissions(locked, fs::perms::none);
  const FolderListing listing = list_folder(locked.string());
  EXPECT_EQ(listing.error, kErrPermissionDenied);
  EXPECT_TRUE(listing.files.empty());
  // Gives the permissions back so that the folder can be opened and removed again. The checks
  // above do not stop the test, so this line is reached even if they fail.
  fs::permissions(locked, fs::perms::owner_all);
}

// The longest mount point wins, and it must match whole path parts: /mnt/usbstick merely begins
// with the letters of /mnt/usb and so belongs to the root. A separator at the end changes nothing
// on either side, so /boot is found under "/boot/".
TEST(VolumeIndexFor, LongestMountPointThatHoldsTheFolder) {
  const std::vector<std::string> roots = {"/", "/mnt/usb", "/mnt/usb/inner", "/boot/"};
  struct Case {
    const char* folder;
    std::size_t expected;
  };
  const Case cases[] = {
      {"/home/user", 0}, {"/", 0},           {"/mnt/usb", 1},  {"/mnt/usb/", 1},
      {"/mnt/usb/a", 1}, {"/mnt/usbstick", 0}, {"/mnt/usb/inner/x", 2}, {"/boot", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(volume_index_for(roots, c.folder), c.expected) << c.folder;

  // If no mount point holds the folder, the result is the size of the list, 1 here and 0 for an
  // empty list. A caller has to compare it with the size before using it as an index.
  const std::vector<std::string> no_root = {"/mnt/usb"};
  EXPECT_EQ(volume_index_for(no_root, "/home"), 1u);
  EXPECT_EQ(volume_index_for({}, "/home"), 0u);
}

using RecordingBox = testing::ScriptedFileWindow;

TEST(FileWindowOk, FailureShowsItsCodeOnceAndKeepsTheState) {
  TempFolder dir;
  AnalysisState state;
  // Values that a failed read would disturb if it changed the state before it had succeeded.
  state.data_state = kHasResults;
  state.sample_count = 4;
  state.var_count = 3;
  state.file_mode = kFileRead;
  RecordingBox box;
  const std::string missing = (dir.path() / "missing.csv").string();
  EXPECT_EQ(file_window_ok(state, missing, box), kErrFileNotFound);
  // Comparing the whole list shows that the error box appeared once, not just that it appeared.
  EXPECT_EQ(box.codes, std::vector<int>{kErrFileNotFound});
  EXPECT_EQ(state.data_state, kHasResults);
  EXPECT_EQ(state.sample_count, 4);
  EXPECT_EQ(state.var_count, 3);

  // A bare folder path (what txtFile holds after a folder change) fails too.
  box.codes.clear();
  // The exact code is left open here; what counts is that the command fails, shows one box and
  // keeps the state.
  EXPECT_NE(file_window_ok(state, dir.path().string(), box), 0);
  EXPECT_EQ(box.codes.size(), 1u);
  EXPECT_EQ(state.data_state, kHasResults);
}

// Saves a small data set and reads it back into a second state, so that both directions of the OK
// command are covered without any box appearing.
TEST(FileWindowOk, SuccessShowsNothing) {
  TempFolder dir;
  AnalysisState state;
  state.sample_count = 2;
  state.var_count = 2;
  // Samples and variables are numbered from 1: the first index is the sample, the second the
  // variable.
  state.x_raw[1][1] = 1.5;
  state.x_raw[1][2] = -2;
  state.x_raw[2][1] = 3;
  state.x_raw[2][2] = 4;
  state.data_state = kHasData;
  state.file_mode = kFileSaveVariables;
  RecordingBox box;
  const std::string out = (dir.path() / "saved.csv").string();
  EXPECT_EQ(file_window_ok(state, out, box), 0);
  EXPECT_TRUE(box.codes.empty());

  // A fresh state, so the values checked below can only have come from the file.
  AnalysisState back;
  back.file_mode = kFileRead;
  EXPECT_EQ(file_window_ok(back, out, box), 0);
  EXPECT_TRUE(box.codes.empty());
  EXPECT_EQ(back.data_state, kHasData);
  EXPECT_EQ(back.var_count, 2);
  EXPECT_EQ(back.x_raw[1][1], 1.5);
  EXPECT_EQ(back.x_raw[2][2], 4);
}

TEST(FileWindowTitle, CaptionThenTheOperationOfOk) {
  struct Case {
    int16_t mode;
    const char* title;
  };
  // The last two rows use modes that stand for no operation; they get the caption without the part
  // in parentheses.
  const Case cases[] = {
      {kFileRead, "ﾌｧｲﾙ読込・保存 (変量読込)"},
      {kFileSaveVariables, "ﾌｧｲﾙ読込・保存 (変量保存)"},
      {kFileSaveReport, "ﾌｧｲﾙ読込・保存 (解の保存)"},
      {0, "ﾌｧｲﾙ読込・保存"},  // before any command has set a mode
      {4, "ﾌｧｲﾙ読込・保存"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_window_title(c.mode), c.title) << c.mode;
}

// A state whose data set and results can be saved in either form.
AnalysisState saveable_state(int16_t mode) {
  AnalysisState state;
  state.sample_count = 2;
  state.var_count = 2;
  state.x_raw[1][1] = 1;
  state.x_raw[1][2] = 2;
  state.x_raw[2][1] = 3;
  state.x_raw[2][2] = 5;
  state.data_state = kHasResults;
  state.file_mode = mode;
  return state;
}

// Both kinds of save go through the same two steps on one file: the answer no leaves it as it was,
// and the answer yes replaces it.
TEST(FileWindowOk, SaveOverAnExistingFileAsksAndNoKeepsIt) {
  for (int16_t mode : {kFileSaveVariables, kFileSaveReport}) {
    SCOPED_TRACE(mode);
    TempFolder dir;
    const std::string path = dir.write("data.csv", "former\r\n");
    AnalysisState state = saveable_state(mode);
    RecordingBox port;
    port.overwrite_answers = {false};
    // Declining has a return value of its own and counts as no error, so no error box may follow.
    EXPECT_EQ(file_window_ok(state, path, port), kOverwriteDeclined);
    EXPECT_EQ(port.asked, std::vector<std::string>{"data.csv"});
    EXPECT_TRUE(port.codes.empty());
    EXPECT_EQ(testing::read_bytes(path), "former\r\n");
    // The folder must hold the one file and nothing else, so no temporary file may stay behind.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"data.csv"});

    port.overwrite_answers = {true};
    // Empties the records of the first attempt. The answer is already set at this point and must
    // survive the call, because the next save uses it.
    port.clear();
    EXPECT_EQ(file_window_ok(state, path, port), 0);
    EXPECT_EQ(port.asked, std::vector<std::string>{"data.csv"});
    // Only the change is checked, since the two modes write different contents.
    EXPECT_NE(testing::read_bytes(path), "former\r\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"data.csv"});
  }
}

TEST(FileWindowOk, NoQuestionWhereNothingIsReplaced) {
  TempFolder dir;
  const std::string existing = dir.write("data.csv", "2,2\r\n1,2\r\n3,5\r\n");
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.path() / "nowhere.csv", dir.path() / "dangling.csv");
  struct Case {
    const char* what;
    int16_t mode;
    std::string path;
    bool fails;
  };
  // The question belongs to saves that would replace a file. A link that leads nowhere has no file
  // to replace, a folder cannot be saved over and goes straight to the error box, and a read
  // replaces nothing.
  const Case cases[] = {
      {"a new name", kFileSaveVariables, dir.file("new.csv"), false},
      {"a link to no file yet", kFileSaveReport, dir.file("dangling.csv"), false},
      {"a folder", kFileSaveVariables, dir.file("folder"), true},
      {"a read", kFileRead, existing, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AnalysisState state = saveable_state(c.mode);
    RecordingBox port;  // no answers: a question would throw
    const int code = file_window_ok(state, c.path, port);
    EXPECT_TRUE(port.asked.empty());
    EXPECT_EQ(code != 0, c.fails) << code;
    // A failure shows exactly one box and a success none.
    EXPECT_EQ(port.codes.size(), c.fails ? 1u : 0u);
  }
  EXPECT_TRUE(fs::exists(dir.path() / "nowhere.csv"));  // the link's file was created
}

// The user is asked about the name that was chosen, link.csv, although target.csv holds the
// contents at stake.
TEST(FileWindowOk, LinkToAnExistingFileAsksByTheLinksName) {
  TempFolder dir;
  const std::string target = dir.write("target.csv", "former");
  fs::create_symlink(target, dir.path() / "link.csv");
  AnalysisState state = saveable_state(kFileSaveVariables);
  RecordingBox port;
  port.overwrite_answers = {false};
  EXPECT_EQ(file_window_ok(state, dir.file("link.csv"), port), kOverwriteDeclined);
  EXPECT_EQ(port.asked, std::vector<std::string>{"link.csv"});
  EXPECT_EQ(testing::read_bytes(target), "former");
}

TEST(FileWindowOk, FailedReadShowsWhereAndWhat) {
  TempFolder dir;
  struct Case {
    const char* text;
    int code;
    const char* detail;
  };
  const Case cases[] = {
      {"2,2\r\n1,2\r\n3,abc\r\n", kErrTypeMismatch, "3行目 2番目の値 \"abc\" は数値ではありません。"},
      {"x,y\r\n1,2\r\n", kErrTypeMismatch,
       "1行目 1番目の値 \"x\" は見出しのようです。"
       "見出しのある表は「ファイル」メニューの「表を読み込む」で読み込めます。"},
      {"2,1\r\n1\r\n2\r\n", kErrNoSuchOption, "1行目の変量数 1 は 2～10 の範囲外です。"},
      {"2,2\r\n1,2\r\n", kErrPastEnd, ""},  // the code says it all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    AnalysisState state;
    state.file_mode = kFileRead;
    RecordingBox port;
    EXPECT_EQ(file_window_ok(state, dir.write("in.csv", c.text), port), c.code);
    EXPECT_EQ(port.codes, std::vector<int>{c.code});
    // The detail is recorded for every box, so an empty one still counts as an entry.
    EXPECT_EQ(port.details, std::vector<std::string>{c.detail});
    EXPECT_EQ(state.data_state, kNoData);
  }
}

TEST(PathForDisplay, EachPartDecodedOnItsOwn) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // Parts are decoded separately because one path can mix encodings: a CP932 name below a UTF-8
  // folder would spoil the folder's name if the path were decoded as a whole. The literal with FF
  // is split because the b after it would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"/home/user/変量.csv", "/home/user/変量.csv"},
      {"/tmp/aa\x83\x41.csv", "/tmp/aaア.csv"},                   // a CP932 name
      {"/tmp/変量/\x95\xCF\x97\xCA.csv", "/tmp/変量/変量.csv"},  // CP932 below a UTF-8 folder
      {"/tmp/a\xFF" "b", "/tmp/a\xEF\xBF\xBD" "b"},               // neither: U+FFFD
      {"/", "/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(path_for_display(c.bytes), c.text) << c.bytes;
}

// The text on screen cannot always be turned back into the original bytes, so the shown paths are
// kept together with theirs. A text that equals a shown path gets its bytes; one that continues a
// shown folder gets the folder's bytes and the rest as typed.
TEST(PathBytesForText, KnownPathsKeepTheirBytes) {
  const std::string folder = "/tmp/\x83\x41";  // "ア" in CP932
  const std::string file = folder + "/aa\x83\x41.csv";
  const std::vector<ShownPath> known = {{file, path_for_display(file)},
                                        {folder, path_for_display(folder)}};
  struct Case {
    const char* what;
    std::string text;
    std::string bytes;
  };
  // The match must end at a separator: /tmp/アイ begins with the text of /tmp/ア but is another
  // folder, so it stays as typed.
  const Case cases[] = {
      {"the chosen file as shown", "/tmp/ア/aaア.csv", file},
      {"a new name typed in the folder", "/tmp/ア/new.csv", folder + "/new.csv"},
      {"the bare folder", "/tmp/ア", folder},
      {"a longer folder name is not that folder", "/tmp/アイ/x.csv", "/tmp/アイ/x.csv"},
      {"another path", "/home/x.csv", "/home/x.csv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_bytes_for_text(c.text, known), c.bytes) << c.what;
  }
  // The root already ends with the separator, so the rest must be joined without doubling or
  // losing it.
  const std::vector<ShownPath> root = {{"/", "/"}};
  EXPECT_EQ(path_bytes_for_text("/x.csv", root), "/x.csv");
  EXPECT_EQ(path_bytes_for_text("", {}), "");
}

// Names from a Windows archive in code page 932: listed as the bytes the system gave, read
// through those bytes, and a save over the file replaces that same file.
TEST(FileWindowOk, NameThatIsNotUtf8IsReadAndReplacedAsItself) {
  TempFolder dir;
  const std::string name = "aa\x83\x41.csv";
  dir.write(name, "2,2\r\n1,2\r\n3,5\r\n");
  const FolderListing listing = list_folder(dir.path().string());
  ASSERT_EQ(listing.files, std::vector<std::string>{name});
  // The path is built from the bytes in the listing, not from the decoded name, which would name a
  // file that does not exist.
  const std::string path = join_folder_file(dir.path().string(), listing.files[0]);

  AnalysisState state;
  state.file_mode = kFileRead;
  RecordingBox port;
  ASSERT_EQ(file_window_ok(state, path, port), 0);
  EXPECT_EQ(state.x_raw[2][2], 5);

  state.x_raw[2][2] = 7;
  state.file_mode = kFileSaveVariables;
  port.overwrite_answers = {true};
  ASSERT_EQ(file_window_ok(state, path, port), 0);
  // The question shows the decoded name, while the file keeps its bytes.
  EXPECT_EQ(port.asked, std::vector<std::string>{"aaア.csv"});
  EXPECT_EQ(dir.names(), std::vector<std::string>{name});  // the same file, no second one
  // The first line gives the numbers of samples and variables, then each sample has a line of its
  // own; the 5 has become 7 and the line ends are still CR LF.
  EXPECT_EQ(testing::read_bytes(path), "2,2\r\n1,2\r\n3,7\r\n");
}

}  // namespace
}  // namespace tesmera
