// tesmera-cli as a process under the same faults as the file window: its output on a full disk
// (as -o FILE and as standard output), an output path that cannot be used. Exit status 3, the
// message of the code on standard error, and no file left where none was.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fault_support.h"

extern char** environ;

namespace tesmera::faults {
namespace {

struct Outcome {
  int status = -1;
  std::string error_text;
};

// Runs tesmera-cli with `args`, standard output to `stdout_path`, standard error captured. With
// `file_size_limit` (bytes, a multiple of 512), through a shell that limits the size of every file
// it writes and ignores SIGXFSZ, so that a write past the limit fails as on a full disk.
Outcome run_cli(const std::vector<std::string>& args, const std::string& stdout_path, const TempFolder& dir,
                int file_size_limit = 0) {
  const std::string cli = std::string(TESMERA_BIN_DIR) + "/tesmera-cli";
  const std::string err_path = dir / "stderr.txt";
  std::vector<std::string> argv_strings = {cli};
  std::string program = cli;
  if (file_size_limit > 0) {
    program = "/bin/sh";
    argv_strings = {"sh", "-c",
                    "ulimit -f " + std::to_string(file_size_limit / 512) + " && trap '' XFSZ && exec \"$0\" \"$@\"",
                    cli};
  }
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  Outcome out;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  out.error_text = read_bytes(err_path);
  fs::remove(err_path);
  return out;
}

TEST(CliFaults, OutputThatCannotBeWrittenGivesStatus3AndTheMessage) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this system";
  const std::string data = testing::fixture("four_samples.csv");
  const std::string disk_full = "ﾃﾞｨｽｸの空き容量が不足しています。(ｺｰﾄﾞ 61)";
  const struct {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    bool to_dev_full;               // standard output on /dev/full
    std::string message;
  } cases[] = {
      {"report to -o /dev/full", {"-o", "/dev/full", data}, false, disk_full},
      {"report on a full standard output", {data}, true, disk_full},
      {"listing on a full standard output", {"--listing", data}, true, disk_full},
      {"variables to -o /dev/full", {"--variables", "-o", "/dev/full", data}, false, disk_full},
      {"-o in a missing folder", {"-o", "@/missing/report.txt", data}, false, "ﾊﾟｽが見つかりません。(ｺｰﾄﾞ 76)"},
      {"-o naming a folder", {"-o", "@", data}, false, "ﾊﾟｽが無効です。(ｺｰﾄﾞ 75)"},
      {"-o through a regular file", {"-o", "@/data.csv/report.txt", data}, false,
       "ﾊﾟｽが見つかりません。(ｺｰﾄﾞ 76)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    write_bytes(dir.path() / "data.csv", "2,2\r\n1,2\r\n3,4\r\n");
    std::vector<std::string> args = c.args;
    for (auto& a : args)
      if (a.rfind("@", 0) == 0) a = dir.path().string() + a.substr(1);
    const auto before = snapshot(dir.path());
    const std::string out_path = c.to_dev_full ? "/dev/full" : (dir / "stdout.txt");
    Outcome out = run_cli(args, out_path, dir);
    EXPECT_EQ(out.status, 3);
    EXPECT_NE(out.error_text.find(c.message), std::string::npos) << out.error_text;
    if (!c.to_dev_full) {
      EXPECT_EQ(read_bytes(out_path), "");
      fs::remove(out_path);
    }
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// A chart or report that cannot be written whole (the file size limit stands in for a nearly
// full disk): status 3 with the coded file error, and the former file stays byte for byte, with
// no temporary file left beside it.
TEST(CliFaults, WriteCutShortKeepsTheFormerFile) {
  const std::string data = testing::fixture("four_samples.csv");
  const struct {
    const char* name;
    std::vector<std::string> args;  // the output file is appended as -o @/<target>
    const char* target;
  } cases[] = {
      {"scree as svg", {"--plot", "scree"}, "chart.svg"},
      {"biplot as svg", {"--plot", "biplot"}, "chart.svg"},
      {"scores as png", {"--plot", "scores"}, "chart.png"},
      {"scree as png", {"--plot", "scree"}, "chart.PNG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string former = "former contents\n";
    write_bytes(dir.path() / c.target, former);
    const auto before = snapshot(dir.path());
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", dir / c.target, data});
    const std::string out_path = (dir.path().parent_path() / (dir.path().filename().string() + ".out")).string();
    Outcome out = run_cli(args, out_path, dir, 2048);
    EXPECT_EQ(out.status, 3);
    EXPECT_NE(out.error_text.find("(ｺｰﾄﾞ "), std::string::npos) << out.error_text;
    EXPECT_EQ(read_bytes(out_path), "");
    fs::remove(out_path);
    EXPECT_EQ(snapshot(dir.path()), before);
    // Without the limit the same command writes the chart over the former file.
    out = run_cli(args, "/dev/null", dir);
    EXPECT_EQ(out.status, 0) << out.error_text;
    EXPECT_GT(read_bytes(dir.path() / c.target).size(), 2048u);
  }
}

TEST(CliFaults, ChartOnAFullStandardOutputOrDevice) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this system";
  const std::string data = testing::fixture("four_samples.csv");
  const std::string disk_full = "ﾃﾞｨｽｸの空き容量が不足しています。(ｺｰﾄﾞ 61)";
  for (const bool to_stdout : {true, false}) {
    SCOPED_TRACE(to_stdout ? "-o - on /dev/full" : "-o /dev/full.svg");
    TempFolder dir;
    const std::vector<std::string> args = {"--plot", "biplot", "-o", to_stdout ? "-" : "/dev/full", data};
    // /dev/full has no image ending: name it through a link that has one.
    std::vector<std::string> used = args;
    if (!to_stdout) {
      fs::create_symlink("/dev/full", dir.path() / "full.svg");
      used[3] = dir / "full.svg";
    }
    const Outcome out = run_cli(used, to_stdout ? "/dev/full" : "/dev/null", dir);
    EXPECT_EQ(out.status, 3);
    EXPECT_NE(out.error_text.find(disk_full), std::string::npos) << out.error_text;
  }
}

}  // namespace
}  // namespace tesmera::faults
