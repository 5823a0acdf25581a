// The program's folder without pelmo and sorvek (or with something unusable in their place), and
// no text editor: start-up, an analysis run and help go on without a box and without a crash.
// Companions are looked up beside the running executable, so the test copies itself into a
// folder of its own and runs the checks there, through the real Qt ports, in a child process.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdlib>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "core/analysis_state.h"
#include "app/main_commands.h"
#include "windows/qt_ports.h"
#include "app/starter_identity.h"
#include "core/version.h"
#include "fault_support.h"
#include "modal_answerer.h"
#include "qt_test_support.h"

extern char** environ;

namespace tesmera::faults {
namespace {

constexpr const char* kChildVariable = "TESMERA_MISSING_COMPANIONS_CHILD";
constexpr const char* kTestName = "MissingCompanions.ProgramGoesOnWithoutBoxOrCrash";

// Runs inside the copied executable: every box that appears is recorded and closed.
void run_child_checks() {
  static int argc = 1;
  static char name[] = "tesmera";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QPlainTextEdit text_area;
  QtPorts ports(nullptr, &text_area);

  testing::ModalAnswerer answerer;  // records every box and closes it
  const auto boxes = [&answerer] {
    std::vector<std::string> shown;
    for (const testing::SeenBox& b : answerer.seen)
      shown.push_back(b.title.toStdString() + ": " + b.text.toStdString());
    return shown;
  };

  auto state = std::make_unique<AnalysisState>();
  START(*state, ports);  // sorvek
  testing::load_four_samples(*state);
  cmdInvMat_Click(*state, ports, false);  // pelmo
  cmdHelp_Click(ports);                   // the editor
  // Two looks of the answerer after the commands: by then every event they posted has been
  // handled, and a box they left up has been seen.
  const int looks = answerer.looks;
  ASSERT_TRUE(testing::wait_until([&] { return answerer.looks >= looks + 2; }));

  EXPECT_EQ(state->data_state, kHasResults);
  EXPECT_EQ(boxes(), std::vector<std::string>{});

  // The answerer does see a box: one shown on purpose is recorded (and closed).
  ports.information_box("watcher check", "information");
  EXPECT_EQ(boxes(), std::vector<std::string>{"information: watcher check"});
}

// Copies this executable into `bin` and runs this test there; the exit status of the child.
// `started` is told the child's identity while it runs.
int run_copy(const fs::path& bin, const fs::path& work, const char* variant,
             std::optional<ProcessIdentity>* started = nullptr) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path copy = bin / "tesmera-fault-test";
  fs::copy_file(self, copy, fs::copy_options::overwrite_existing);
  const std::string filter = std::string("--gtest_filter=") + kTestName;
  std::vector<std::string> env_strings = {
      std::string(kChildVariable) + "=" + variant,
      "QT_QPA_PLATFORM=offscreen",
      "PATH=" + (work / "empty_path").string(),  // no editor, no opener, nothing to start
      "TEMP=" + (work / "temp").string(),
      "HOME=" + work.string(),
      "LC_ALL=C.UTF-8",
  };
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(keep)) env_strings.push_back(std::string(keep) + "=" + value);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program = copy.string();
  std::vector<char*> args = {program.data(), const_cast<char*>(filter.c_str()), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, work.c_str());  // kanvo.txt lies here
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  if (started != nullptr) *started = running_process(pid);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The child's folder: bin/ for the copy and its companions, an empty PATH, a private TEMP and
// the help text; the bin folder.
fs::path lay_out_child_folder(const TempFolder& work) {
  const fs::path bin = work.path() / "bin";
  fs::create_directories(bin);
  fs::create_directories(work.path() / "empty_path");
  fs::create_directories(work.path() / "temp");
  write_bytes(work.path() / "kanvo.txt", "説明書\n");
  return bin;
}

TEST(MissingCompanions, ProgramGoesOnWithoutBoxOrCrash) {
  if (const char* variant = std::getenv(kChildVariable)) {
    (void)variant;
    run_child_checks();
    return;
  }
  // The companions absent; then present by name but unusable (a text file, a folder).
  const struct {
    const char* name;
    void (*plant)(const fs::path& bin);
  } variants[] = {
      {"missing", [](const fs::path&) {}},
      {"unusable",
       [](const fs::path& bin) {
         write_bytes(bin / "pelmo", "not a program\n");
         fs::permissions(bin / "pelmo", fs::perms::owner_read | fs::perms::owner_write);
         fs::create_directory(bin / "sorvek");
       }},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    TempFolder work;
    const fs::path bin = lay_out_child_folder(work);
    v.plant(bin);
    EXPECT_EQ(run_copy(bin, work.path(), v.name), 0) << "the checks failed or the program crashed (see above)";
    EXPECT_TRUE(fs::is_empty(work.path() / "temp")) << "a busy marker was left behind";
  }
}

// Companions that record how they were started: the command line exactly as always, and the
// identity of the program that started them in the environment.
TEST(MissingCompanions, CompanionsLearnWhoStartedThem) {
  TempFolder work;
  const fs::path bin = lay_out_child_folder(work);
  for (const char* name : {"pelmo", "sorvek"}) {
    // Written whole, then renamed, so that the record is read only when complete.
    write_bytes(bin / name, std::string("#!/bin/sh\n") + "printf '%s\\n' \"$*\" \"$TESMERA_STARTER\" > \"$HOME/." +
                               name + "\" && /bin/mv \"$HOME/." + name + "\" \"$HOME/" + name + ".record\"\n");
    fs::permissions(bin / name, fs::perms::owner_all);
  }
  std::optional<ProcessIdentity> child;
  EXPECT_EQ(run_copy(bin, work.path(), "recording", &child), 0) << "the checks failed (see above)";
  ASSERT_TRUE(child.has_value());
  const std::string starter = identity_text(*child);
  const struct {
    const char* name;
    std::string command_line;
  } expected[] = {{"pelmo", "$$$_kanvo 3500 6500 0"}, {"sorvek", "Tesmera(kanvo) " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor)}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    const fs::path record = work.path() / (std::string(e.name) + ".record");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(record)) << "never started";
    EXPECT_EQ(read_bytes(record), e.command_line + "\n" + starter + "\n");
  }
}

}  // namespace
}  // namespace tesmera::faults
