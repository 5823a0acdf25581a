#include "app/busy_marker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "temp_env.h"

namespace fs = std::filesystem;

namespace tesmera {
namespace {

using testing::ScopedEnv;
using testing::TempEnvFolder;
using testing::TempFolder;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(TempFolderTest, TempThenTmpdirThenSystem) {
  TempFolder a, b;
  {
    ScopedEnv temp("TEMP", a.path().c_str());
    ScopedEnv tmpdir("TMPDIR", b.path().c_str());
    EXPECT_EQ(temp_folder(), a.path());
    EXPECT_EQ(busy_marker_path(), a.path() / "$$$_kanvo");
  }
  {
    ScopedEnv temp("TEMP", "");  // empty counts as unset
    ScopedEnv tmpdir("TMPDIR", b.path().c_str());
    EXPECT_EQ(temp_folder(), b.path());
  }
  {
    ScopedEnv temp("TEMP", nullptr);
    ScopedEnv tmpdir("TMPDIR", nullptr);
    EXPECT_EQ(temp_folder(), fs::temp_directory_path());
  }
}

TEST(BusyMarkerTest, CreatesEmptyPrivateFileAndRemovesIt) {
  TempEnvFolder temp;
  {
    BusyMarker marker;
    ASSERT_TRUE(marker.created());
    EXPECT_EQ(marker.path(), temp.marker());
    struct stat st {};
    ASSERT_EQ(::lstat(temp.marker().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.marker())));
}

TEST(BusyMarkerTest, StaleMarkerIsEmptiedAndRemoved) {
  TempEnvFolder temp;
  write_all(temp.marker(), "left over");
  {
    BusyMarker marker;
    ASSERT_TRUE(marker.created());
    EXPECT_EQ(fs::file_size(temp.marker()), 0u);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.marker())));
}

TEST(BusyMarkerTest, PlantedLinkIsNotFollowedNorRemoved) {
  TempEnvFolder temp;
  TempFolder elsewhere;
  const fs::path victim = elsewhere.path() / "precious.txt";
  write_all(victim, "keep me");
  fs::create_symlink(victim, temp.marker());
  {
    BusyMarker marker;
    EXPECT_FALSE(marker.created());
  }
  EXPECT_EQ(read_all(victim), "keep me");
  EXPECT_TRUE(fs::is_symlink(temp.marker()));

  // A dangling link must not create its target either.
  fs::remove(temp.marker());
  const fs::path absent = elsewhere.path() / "absent.txt";
  fs::create_symlink(absent, temp.marker());
  {
    BusyMarker marker;
    EXPECT_FALSE(marker.created());
  }
  EXPECT_FALSE(fs::exists(absent));
  EXPECT_TRUE(fs::is_symlink(temp.marker()));
}

TEST(BusyMarkerTest, HardLinkAtTheNameIsNotEmptied) {
  TempEnvFolder temp;
  TempFolder elsewhere;
  const fs::path victim = elsewhere.path() / "precious.txt";
  write_all(victim, "keep me");
  fs::create_hard_link(victim, temp.marker());
  {
    BusyMarker marker;
    EXPECT_FALSE(marker.created());
  }
  EXPECT_EQ(read_all(victim), "keep me");
  EXPECT_EQ(fs::hard_link_count(victim), 2u);
}

TEST(BusyMarkerTest, FolderAtTheNameIsLeftAlone) {
  TempEnvFolder temp;
  fs::create_directory(temp.marker());
  write_all(temp.marker() / "inside", "x");
  {
    BusyMarker marker;
    EXPECT_FALSE(marker.created());
  }
  EXPECT_TRUE(fs::is_directory(temp.marker()));
  EXPECT_TRUE(fs::exists(temp.marker() / "inside"));
}

TEST(BusyMarkerTest, MissingFolderMeansNoMarker) {
  TempFolder folder;
  ScopedEnv temp("TEMP", (folder.path() / "no-such-folder").c_str());
  BusyMarker marker;
  EXPECT_FALSE(marker.created());
}

TEST(BusyMarkerTest, OnlyTheFileItCreatedIsRemoved) {
  TempEnvFolder temp;
  BusyMarker marker;
  ASSERT_TRUE(marker.created());
  // Someone else's file now stands at the name (renamed over it, so a new inode).
  const fs::path other = temp.path() / "other";
  write_all(other, "not the marker");
  fs::rename(other, temp.marker());
  marker.remove();
  EXPECT_EQ(read_all(temp.marker()), "not the marker");
}

TEST(BusyMarkerTest, AlreadyGoneIsNoError) {
  TempEnvFolder temp;
  BusyMarker marker;
  ASSERT_TRUE(marker.created());
  fs::remove(temp.marker());
  marker.remove();  // nothing to do, nothing thrown
  marker.remove();
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.marker())));
}

}  // namespace
}  // namespace tesmera
