// The busy marker's temp folder made hostile: missing, not a folder, not writable, or holding a
// link, a hard link, a folder or a pipe at the marker's name. Whatever is there, the analysis
// runs to its end, no marker is left, the indicator is started only for a marker that exists,
// and nothing outside the temp folder (nor anything planted in it) changes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "core/analysis_state.h"
#include "app/busy_marker.h"
#include "app/main_commands.h"
#include "fault_support.h"

namespace tesmera::faults {
namespace {

constexpr const char* kMarker = "$$$_kanvo";
const std::string kPrecious = "a file of the user's, outside the temp folder\n";

std::unique_ptr<AnalysisState> four_samples() {
  auto s = std::make_unique<AnalysisState>();
  testing::load_four_samples(*s);
  return s;
}

// base/temp is the temp folder unless a case names another; base/outside/precious.txt is a file
// the run has no business with.
struct Layout {
  TempFolder base;
  fs::path temp = base.path() / "temp";
  fs::path outside = base.path() / "outside";
  fs::path precious = outside / "precious.txt";
  Layout() {
    fs::create_directory(temp);
    fs::create_directory(outside);
    write_bytes(precious, kPrecious);
  }
};

struct MarkerCase {
  const char* name;
  std::function<fs::path(Layout&)> prepare;  ///< plants the fault, gives the folder TEMP names
  bool marker_possible;                      ///< whether the marker can be created at all
};

const MarkerCase kCases[] = {
    {"temp folder missing", [](Layout& l) { return l.base.path() / "missing"; }, false},
    {"temp folder is a regular file",
     [](Layout& l) {
       write_bytes(l.base.path() / "plain", "not a folder\n");
       return l.base.path() / "plain";
     },
     false},
    {"symbolic link at the marker's name to a file outside",
     [](Layout& l) {
       fs::create_symlink(l.precious, l.temp / kMarker);
       return l.temp;
     },
     false},
    {"dangling symbolic link at the marker's name",
     [](Layout& l) {
       fs::create_symlink(l.outside / "would_be_created", l.temp / kMarker);
       return l.temp;
     },
     false},
    {"symbolic link at the marker's name to a folder outside",
     [](Layout& l) {
       fs::create_directory_symlink(l.outside, l.temp / kMarker);
       return l.temp;
     },
     false},
    {"folder at the marker's name",
     [](Layout& l) {
       fs::create_directory(l.temp / kMarker);
       write_bytes(l.temp / kMarker / "inside.txt", "kept\n");
       return l.temp;
     },
     false},
    {"hard link at the marker's name to a file outside",
     [](Layout& l) {
       fs::create_hard_link(l.precious, l.temp / kMarker);
       return l.temp;
     },
     false},
    {"temp folder fine (the reference case)", [](Layout& l) { return l.temp; }, true},
};

void expect_run_completes_and_leaves_all_as_it_was(const MarkerCase& c) {
  Layout layout;
  const fs::path temp = c.prepare(layout);
  const auto before = snapshot(layout.base.path());
  ScopedEnv env("TEMP", temp.c_str());
  auto state = four_samples();
  ScriptedPorts ports;
  cmdInvMat_Click(*state, ports, false);

  EXPECT_EQ(state->data_state, kHasResults) << "the run did not complete";
  EXPECT_TRUE(ports.lines_starting("information").empty());
  EXPECT_TRUE(ports.lines_starting("error").empty());
  EXPECT_EQ(ports.lines_starting("launch|pelmo").size(), c.marker_possible ? 1u : 0u);
  EXPECT_EQ(read_bytes(layout.precious), kPrecious);
  EXPECT_EQ(snapshot(layout.base.path()), before);  // no marker left, nothing planted touched
}

TEST(BusyMarkerFaults, RunCompletesAndChangesNothingOutside) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    expect_run_completes_and_leaves_all_as_it_was(c);
  }
}

TEST(BusyMarkerFaults, ReadOnlyTempFolder) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "running as root: permission bits do not stop root from creating the marker; "
                    "a temp folder that cannot hold it is covered by TEMP at a regular file";
  const MarkerCase c{"read-only temp folder",
                     [](Layout& l) {
                       fs::permissions(l.temp, fs::perms::owner_read | fs::perms::owner_exec);
                       return l.temp;
                     },
                     false};
  expect_run_completes_and_leaves_all_as_it_was(c);
}

// A pipe planted at the marker's name: opening it for writing would wait for a reader forever.
TEST(BusyMarkerFaults, PipeAtTheMarkersNameDoesNotHangTheRun) {
  Layout layout;
  const fs::path fifo = layout.temp / kMarker;
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto before = snapshot(layout.base.path());
  ScopedEnv env("TEMP", layout.temp.c_str());
  auto state = four_samples();
  ScriptedPorts ports;
  auto run = std::async(std::launch::async, [&] { cmdInvMat_Click(*state, ports, false); });
  const bool finished = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (!finished) {
    // Let the blocked open go on (a reader appears and leaves) so that the test can end.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    run.wait();
    if (reader >= 0) ::close(reader);
  }
  run.get();
  EXPECT_TRUE(finished) << "the run waited on the pipe at the marker's name";
  EXPECT_EQ(state->data_state, kHasResults);
  EXPECT_TRUE(ports.lines_starting("launch|pelmo").empty());
  EXPECT_EQ(snapshot(layout.base.path()), before);
}

}  // namespace
}  // namespace tesmera::faults
