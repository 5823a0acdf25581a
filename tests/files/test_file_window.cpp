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

TEST(DirectoryEntries, AncestorsFromTheRootThenSubfolders) {
  const auto entries = directory_entries("/home/user", {"alpha", "beta"});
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

  const auto messy = directory_entries("//home///user/", {"x"});
  const auto clean = directory_entries("/home/user", {"x"});
  ASSERT_EQ(messy.size(), clean.size());
  for (std::size_t i = 0; i < clean.size(); ++i) EXPECT_EQ(messy[i].path, clean[i].path);
}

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
  fs::permissions(locked, fs::perms::none);
  const FolderListing listing = list_folder(locked.string());
  EXPECT_EQ(listing.error, kErrPermissionDenied);
  EXPECT_TRUE(listing.files.empty());
  fs::permissions(locked, fs::perms::owner_all);
}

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

  const std::vector<std::string> no_root = {"/mnt/usb"};
  EXPECT_EQ(volume_index_for(no_root, "/home"), 1u);
  EXPECT_EQ(volume_index_for({}, "/home"), 0u);
}

using RecordingBox = testing::ScriptedFileWindow;

TEST(FileWindowOk, FailureShowsItsCodeOnceAndKeepsTheState) {
  TempFolder dir;
  AnalysisState state;
  state.data_state = kHasResults;
  state.sample_count = 4;
  state.var_count = 3;
  state.file_mode = kFileRead;
  RecordingBox box;
  const std::string missing = (dir.path() / "missing.csv").string();
  EXPECT_EQ(file_window_ok(state, missing, box), kErrFileNotFound);
  EXPECT_EQ(box.codes, std::vector<int>{kErrFileNotFound});
  EXPECT_EQ(state.data_state, kHasResults);
  EXPECT_EQ(state.sample_count, 4);
  EXPECT_EQ(state.var_count, 3);

  // A bare folder path (what txtFile holds after a folder change) fails too.
  box.codes.clear();
  EXPECT_NE(file_window_ok(state, dir.path().string(), box), 0);
  EXPECT_EQ(box.codes.size(), 1u);
  EXPECT_EQ(state.data_state, kHasResults);
}

TEST(FileWindowOk, SuccessShowsNothing) {
  TempFolder dir;
  AnalysisState state;
  state.sample_count = 2;
  state.var_count = 2;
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

  AnalysisState back;
  back.file_mode = kFileRead;
  EXPECT_EQ(file_window_ok(back, out, box), 0);
  EXPECT_TRUE(box.codes.empty());
  EXPECT_EQ(back.data_state, kHasData);
  EXPECT_EQ(back.var_count, 2);
  EXPECT_EQ(back.x_raw[1][1], 1.5);
  EXPECT_EQ(back.x_raw[2][2], 4);
}

}  // namespace
}  // namespace tesmera
