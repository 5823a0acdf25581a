/*
 * Checks how the temp folder is chosen, how the marker file in it lives and dies, and how a
 * process is told apart from a later one with the same pid. Marker tests first point TEMP at a
 * private folder and only then build a BusyMarker, so the marker goes before the folder and the
 * old TEMP comes back last. Presence is checked without following links. The identity tests go
 * from hand-written text to real processes, ending with a forked child that is killed and reaped.
 */
#include "app/busy_marker.h"
#include "app/starter_identity.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace tesmera {
namespace {

using testing::read_bytes;
using testing::ScopedEnv;
using testing::snapshot;
using testing::TempEnvFolder;
using testing::TempFolder;
using testing::write_bytes;

TEST(TempFolderTest, TempThenTmpdirThenSystem) {
  // Both folders are made before TEMP and TMPDIR change, so they lie in the usual temp folder and
  // not inside each other.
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
    // A null value unsets the variable. The expected path is worked out while both are unset, so
    // the two sides see the same environment.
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
    // lstat reports on the name itself, so a link standing there would fail the regular-file check
    // instead of passing as its target.
    struct stat st {};
    ASSERT_EQ(::lstat(temp.marker().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.marker())));
}

TEST(BusyMarkerTest, StaleMarkerIsEmptiedAndRemoved) {
  TempEnvFolder temp;
  // Nine bytes are planted, so the size of 0 seen below proves that the old file was emptied and
  // not merely accepted.
  write_bytes(temp.marker(), "left over");
  {
    BusyMarker marker;
    ASSERT_TRUE(marker.created());
    EXPECT_EQ(fs::file_size(temp.marker()), 0u);
  }
  // symlink_status also sees a dangling link, which a plain exists on the path would report as
  // absent.
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.marker())));
}

// Something already at the marker's name that the program did not make: no marker, and what
// stands there (and whatever it leads to) stays as it was, nothing created beside it.
TEST(BusyMarkerTest, WhatStandsAtTheNameIsLeftAlone) {
  using Plant = void (*)(const fs::path& marker, const fs::path& elsewhere);
  // The lambdas capture nothing, so they convert to the plain function pointer Plant; all they
  // need comes in as the two folders' paths.
  const struct {
    const char* name;
    Plant plant;
  } cases[] = {
      {"link to a file of the user's",
       [](const fs::path& marker, const fs::path& elsewhere) {
         write_bytes(elsewhere / "precious.txt", "keep me");
         fs::create_symlink(elsewhere / "precious.txt", marker);
       }},
      {"dangling link (its target must not be created)",
       [](const fs::path& marker, const fs::path& elsewhere) {
         fs::create_symlink(elsewhere / "absent.txt", marker);
       }},
      {"hard link to a file of the user's (not emptied)",
       [](const fs::path& marker, const fs::path& elsewhere) {
         write_bytes(elsewhere / "precious.txt", "keep me");
         // lstat shows a hard link as an ordinary regular file, just like a stale marker; its link
         // count of 2 is what differs. Emptying it would empty precious.txt too. Hard links cannot
         // cross file systems, which holds here as both folders are made under the same temp
         // folder.
         fs::create_hard_link(elsewhere / "precious.txt", marker);
       }},
      {"folder",
       [](const fs::path& marker, const fs::path&) {
         fs::create_directory(marker);
         write_bytes(marker / "inside", "x");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempEnvFolder temp;
    TempFolder elsewhere;
    c.plant(temp.marker(), elsewhere.path());
    // Taken after planting and compared after the inner block, so that both the marker's
    // constructor and its destructor are covered.
    const auto temp_before = snapshot(temp.path());
    const auto elsewhere_before = snapshot(elsewhere.path());
    {
      BusyMarker marker;
      EXPECT_FALSE(marker.created());
    }
    EXPECT_EQ(snapshot(temp.path()), temp_before);
    EXPECT_EQ(snapshot(elsewhere.path()), elsewhere_before);
  }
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
  write_bytes(other, "not the marker");
  // The rename replaces the marker in one step, so the name still exists but leads to another
  // file. Removing by name alone would delete that file.
  fs::rename(other, temp.marker());
  marker.remove();
  EXPECT_EQ(read_bytes(temp.marker()), "not the marker");
}

TEST(BusyMarkerTest, AlreadyGoneIsNoError) {
  TempEnvFolder temp;
  BusyMarker marker;
  ASSERT_TRUE(marker.created());
  fs::remove(temp.marker());
  marker.remove();  // nothing to do, nothing thrown
  // The second call and then the destructor run with the file long gone, so removal has to be
  // repeatable.
  marker.remove();
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.marker())));
}

// /proc/<pid>/stat lines written out by hand: pid, (name), state, then fields 4 to 21, then the
// start time (field 22) and more.
struct StatCase {
  const char* name;
  std::string text;
  std::optional<char> state;  ///< nothing: the text is not read
  // Compared only when a state is expected; the 0 in the unread cases is a filler.
  std::uint64_t start_time;
};

// Eighteen values, fields 4 to 21, with a blank at each end so that a state can be put before it
// and a start time after it. It must stay above kStatCases, which is built from it during static
// initialisation.
const std::string kMiddle = " 1 100 100 0 -1 4194304 10 0 0 0 0 0 0 0 20 0 1 0 ";

// A name may itself hold blanks and parentheses, so it ends at the last closing one. In "7 (x) S 1
// 2 3) Z" the name is "x) S 1 2 3" and the state is Z; stopping at the first parenthesis would
// give S.
const StatCase kStatCases[] = {
    {"plain", "4242 (tesmera) S" + kMiddle + "987654 123 456\n", 'S', 987654},
    {"name with spaces and parentheses", "4242 (a) b (c d) R" + kMiddle + "17 0\n", 'R', 17},
    {"name that looks like fields", "7 (x) S 1 2 3) Z" + kMiddle + "99 0", 'Z', 99},
    {"start time last, without line end", "7 (x) S" + kMiddle + "5", 'S', 5},
    {"largest start time", "7 (x) S" + kMiddle + "18446744073709551615 0", 'S',
     18446744073709551615ULL},
    {"cut before the start time", "7 (x) S 1 100 100 0 -1", std::nullopt, 0},
    {"no name", "7 x S" + kMiddle + "5 0", std::nullopt, 0},
    {"start time not a number", "7 (x) S" + kMiddle + "5x 0", std::nullopt, 0},
    {"negative start time", "7 (x) S" + kMiddle + "-5 0", std::nullopt, 0},
    {"state of two letters", "7 (x) SS" + kMiddle + "5 0", std::nullopt, 0},
    {"empty", "", std::nullopt, 0},
};

TEST(StarterIdentityTest, ProcessStatFields) {
  for (const StatCase& c : kStatCases) {
    SCOPED_TRACE(c.name);
    const std::optional<ProcessStat> stat = parse_process_stat(c.text);
    // Has to stop this test on a mismatch, because the lines below dereference both optionals
    // after looking at only one.
    ASSERT_EQ(stat.has_value(), c.state.has_value());
    if (!stat) continue;
    EXPECT_EQ(stat->state, *c.state);
    EXPECT_EQ(stat->start_time, c.start_time);
  }
}

TEST(StarterIdentityTest, IdentityText) {
  const struct {
    const char* text;
    std::optional<ProcessIdentity> identity;
  } cases[] = {
      {"4242:987654", ProcessIdentity{4242, 987654}},
      {"1:0", ProcessIdentity{1, 0}},
      {"0:5", std::nullopt},
      {"-3:5", std::nullopt},
      {"+3:5", std::nullopt},
      {"3", std::nullopt},
      {"3:", std::nullopt},
      {":5", std::nullopt},
      {"3:5:7", std::nullopt},
      {"3 :5", std::nullopt},
      {"99999999999999999999:5", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_identity(c.text), c.identity);
    if (c.identity) {
      // An accepted text must come back unchanged, so the written and the read form stay in step.
      EXPECT_EQ(identity_text(*c.identity), c.text);
    }
  }
}

// Polls `done` for at most ten seconds.
template <typename Done>
bool within_time_limit(Done done) {
  // The steady clock is not moved by changes to the system time, so the limit holds.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(StarterIdentityTest, RunningProcessesAndEndedOnes) {
  const std::optional<ProcessIdentity> self = running_process(::getpid());
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(self->pid, ::getpid());
  EXPECT_TRUE(still_running(*self));
  // The same pid with another start time is another process, as after the pid was reused.
  EXPECT_FALSE(still_running(ProcessIdentity{self->pid, self->start_time + 1}));
  EXPECT_FALSE(running_process(0).has_value());
  EXPECT_FALSE(running_process(-1).has_value());

  const pid_t child = ::fork();
  // The child only waits for the signal. It must not return from here, or it would carry on
  // running the tests as a second copy; _exit also skips the exit handlers inherited from the
  // parent.
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  // A failed fork gives -1, and kill with pid -1 would signal every process the user may signal.
  ASSERT_GT(child, 0);
  const std::optional<ProcessIdentity> running = running_process(child);
  ASSERT_TRUE(running.has_value());
  EXPECT_TRUE(still_running(*running));
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  // Killed but not yet reaped, the child is a zombie: it has ended.
  EXPECT_TRUE(within_time_limit([&] { return !still_running(*running); }));
  int status = 0;
  // Until this call the pid stays taken by the zombie, so the polling above cannot have met a new
  // process with the same number.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(still_running(*running));
}

}  // namespace
}  // namespace tesmera
