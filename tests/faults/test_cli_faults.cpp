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

// Runs tesmera-cli with `args`, standard output to `stdout_path`, standard error captured.
Outcome run_cli(const std::vector<std::string>& args, const std::string& stdout_path, const TempFolder& dir) {
  const std::string program = std::string(TESMERA_BIN_DIR) + "/tesmera-cli";
  const std::string err_path = dir / "stderr.txt";
  std::vector<std::string> argv_strings = {program};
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
  out.error_text = read_file(err_path);
  fs::remove(err_path);
  return out;
}

TEST(CliFaults, OutputThatCannotBeWrittenGivesStatus3AndTheMessage) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this system";
  const std::string data = std::string(TESMERA_TEST_DATA) + "/four_samples.csv";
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
    write_file(dir.path() / "data.csv", "2,2\r\n1,2\r\n3,4\r\n");
    std::vector<std::string> args = c.args;
    for (auto& a : args)
      if (a.rfind("@", 0) == 0) a = dir.path().string() + a.substr(1);
    const auto before = snapshot(dir.path());
    const std::string out_path = c.to_dev_full ? "/dev/full" : (dir / "stdout.txt");
    Outcome out = run_cli(args, out_path, dir);
    EXPECT_EQ(out.status, 3);
    EXPECT_NE(out.error_text.find(c.message), std::string::npos) << out.error_text;
    if (!c.to_dev_full) {
      EXPECT_EQ(read_file(out_path), "");
      fs::remove(out_path);
    }
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

}  // namespace
}  // namespace tesmera::faults
