// Every file writer against one table of what can lie at, or happen to, the place it writes:
// a pipe, links, kept and new permissions, a file it may not write, a device, the input being
// read, a full disk and the process being ended half-way. Every writer goes through the one
// atomic save, so every writer must pass every case; each case also lists the folder, so that
// a temporary file left behind shows.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include "core/data_names.h"
#include "fault_support.h"
#include "files/atomic_file.h"
#include "files/file_errors.h"
#include "files/file_operations.h"
#include "files/results_export.h"
#include "files/results_report.h"
#include "files/variables_file.h"
#include "results/results_from_state.h"

namespace tesmera::faults {
namespace {

const std::string kFormer = "4,2\r\n9,9\r\n9,9\r\n9,9\r\n9,9\r\n(the user's former file)\r\n";

// Several megabytes in uneven lines: more than a pipe holds, more than the streaming buffer.
const std::string& long_content() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; t.size() < (std::size_t{3} << 20); ++i) {
      t += std::to_string(i) + "," + std::string(static_cast<std::size_t>(i % 37), 'x') + "\r\n";
    }
    return t;
  }();
  return text;
}

const AnalysisState& results_state() {
  static const std::unique_ptr<AnalysisState> state = state_with_results();
  return *state;
}

struct Writer {
  const char* name;
  int (*write)(const std::string& path, const SaveOptions& options);
  /// "" when `bytes` is what a complete write leaves, else what is wrong with them.
  std::string (*check)(const std::string& bytes);
};

std::string exactly(const std::string& bytes, const std::string& expected) {
  if (bytes == expected) return "";
  return "content differs: " + std::to_string(bytes.size()) + " bytes, expected " +
         std::to_string(expected.size());
}

int stream_in_pieces(const std::string& path, const SaveOptions& options) {
  AtomicWriter writer;
  if (int code = writer.open(path, options); code != 0) return code;
  const std::string& text = long_content();
  // Uneven pieces, some beyond the buffer, so that both ways through write() are taken.
  const std::size_t sizes[] = {1, 4093, 70000, std::size_t{3} << 19, 17};
  for (std::size_t done = 0, i = 0; done < text.size(); ++i) {
    const std::size_t size = std::min(sizes[i % std::size(sizes)], text.size() - done);
    if (int code = writer.write(std::string_view(text).substr(done, size)); code != 0) return code;
    done += size;
  }
  return writer.commit();
}

int scores_file(const std::string& path, const SaveOptions& options) {
  AtomicWriter file;
  if (int code = file.open(path, options); code != 0) return code;
  const std::string& text = long_content();
  for (std::size_t done = 0; done < text.size(); done += 65536) {
    if (int code = file.write(std::string_view(text).substr(done, 65536)); code != 0) return code;
  }
  return file.commit();
}

// An XLSX workbook is a zip archive whose parts carry the time it was made: check its form.
std::string is_workbook(const std::string& bytes) {
  if (bytes.rfind("PK\x03\x04", 0) != 0) return "not a zip archive";
  if (bytes.find("xl/workbook.xml") == std::string::npos) return "no workbook part";
  return "";
}

const Writer kWriters[] = {
    {"one_shot_save", [](const std::string& p, const SaveOptions& o) { return save_file(p, long_content(), o); },
     [](const std::string& b) { return exactly(b, long_content()); }},
    {"streamed_save", stream_in_pieces, [](const std::string& b) { return exactly(b, long_content()); }},
    {"scores_file", scores_file, [](const std::string& b) { return exactly(b, long_content()); }},
    {"variables_file",
     [](const std::string& p, const SaveOptions& o) { return write_variables_file(p, results_state(), o); },
     [](const std::string& b) { return exactly(b, variables_file_text(results_state())); }},
    {"results_report",
     [](const std::string& p, const SaveOptions& o) { return write_results_report(p, results_state(), o); },
     [](const std::string& b) {
       return exactly(b, results_report_text(results_state(), TextEncoding::cp932).value());
     }},
    {"spreadsheet",
     [](const std::string& p, const SaveOptions& o) {
       const Results results = results_from_state(results_state(), JacobiDiagnostics{},
                                                  default_names(results_state().sample_count,
                                                                results_state().var_count));
       return write_results_xlsx(p, results, o);
     },
     is_workbook},
};

// What went wrong in a case, gathered as text so that a forked child can send it back.
struct Faults {
  std::string text;
  std::string skipped;  ///< why the case could not run here

  void check(bool ok, const std::string& what) {
    if (!ok) text += what + "\n";
  }
  void code(int got, int expected) {
    check(got == expected, "code " + std::to_string(got) + ", expected " + std::to_string(expected));
  }
  void names(const TempFolder& dir, const std::vector<std::string>& expected) {
    std::vector<std::string> got = dir.names();
    std::sort(got.begin(), got.end());
    std::string listing;
    for (const std::string& name : got) listing += " " + name;
    check(got == expected, "the folder holds" + listing);
  }
  void bytes(const std::string& path, const std::string& expected) {
    check(read_bytes(path) == expected, path + " changed");
  }
};

mode_t mode_of(const std::string& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Runs `body` in a forked child (a private mount namespace, another user) and brings its
// faults back through a pipe; a child that died shows as a fault.
Faults in_child(const std::function<void(Faults&)>& body) {
  Faults faults;
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) {
    faults.check(false, "no pipe");
    return faults;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    Faults found;
    try {
      body(found);
    } catch (const std::exception& e) {
      found.check(false, std::string("exception: ") + e.what());
    }
    const std::string message = found.skipped.empty() ? found.text : "\x01" + found.skipped;
    (void)write_all(channel[1], message, FileOps{});
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string message;
  char buffer[4096];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    message.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  faults.check(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the child did not finish");
  if (!message.empty() && message.front() == '\x01') {
    faults.skipped = message.substr(1);
  } else {
    faults.text += message;
  }
  return faults;
}

// A private mount namespace with a tmpfs over `where` (the child's own view only).
bool private_tmpfs(Faults& f, const std::string& where, const char* options) {
  if (::unshare(CLONE_NEWNS) != 0) {
    f.skipped = std::string("no private mount namespace here: ") + std::strerror(errno);
    return false;
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tesmera-test", where.c_str(), "tmpfs", 0, options) != 0) {
    f.skipped = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return false;
  }
  return true;
}

using CaseBody = void (*)(const Writer& w, const TempFolder& dir, Faults& f);

struct Case {
  const char* name;
  CaseBody run;
};

void pipe_is_written_directly(const Writer& w, const TempFolder& dir, Faults& f) {
  const std::string fifo = dir / "pipe";
  if (::mkfifo(fifo.c_str(), 0600) != 0) return f.check(false, "no fifo");
  // Opened for reading first, so that the writer finds a reader; poll waits for the first
  // writer, and reports the end once the last one has gone.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::string received;
  std::thread drain([reader, &received] {
    char buffer[65536];
    for (;;) {
      pollfd wait{reader, POLLIN, 0};
      if (::poll(&wait, 1, -1) < 0 && errno == EINTR) continue;
      const ssize_t got = ::read(reader, buffer, sizeof buffer);
      if (got > 0) {
        received.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EAGAIN) {
        break;
      }
    }
  });
  f.code(w.write(fifo, {}), 0);
  // A writer of our own comes and goes, so that the reader sees an end even if the writer under
  // test never opened the pipe.
  ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  drain.join();
  ::close(reader);
  if (std::string wrong = w.check(received); !wrong.empty()) f.check(false, "the reader got: " + wrong);
  f.check(S_ISFIFO(mode_of(fifo)), "the pipe was replaced");
  f.names(dir, {"pipe"});
}

void link_to_a_file(const Writer& w, const TempFolder& dir, Faults& f) {
  write_bytes(dir / "real.csv", kFormer);
  std::filesystem::create_symlink("real.csv", dir / "out.csv");
  f.code(w.write(dir / "out.csv", {}), 0);
  f.check(fs::is_symlink(dir / "out.csv") && fs::read_symlink(dir / "out.csv") == "real.csv",
          "the link did not stay");
  f.check(S_ISREG(mode_of(dir / "real.csv")), "the target is not a file");
  if (std::string wrong = w.check(read_bytes(dir / "real.csv")); !wrong.empty()) f.check(false, wrong);
  f.names(dir, {"out.csv", "real.csv"});
}

void dangling_link(const Writer& w, const TempFolder& dir, Faults& f) {
  std::filesystem::create_symlink("made.csv", dir / "out.csv");
  f.code(w.write(dir / "out.csv", {}), 0);
  f.check(fs::is_symlink(dir / "out.csv"), "the link did not stay");
  f.check(S_ISREG(mode_of(dir / "made.csv")), "the target was not made");
  if (std::string wrong = w.check(read_bytes(dir / "made.csv")); !wrong.empty()) f.check(false, wrong);
  f.names(dir, {"made.csv", "out.csv"});
}

void private_file_stays_private(const Writer& w, const TempFolder& dir, Faults& f) {
  const std::string path = dir.write("out.csv", kFormer);
  ::chmod(path.c_str(), 0600);
  f.code(w.write(path, {}), 0);
  f.check((mode_of(path) & 07777) == 0600, "mode " + std::to_string(mode_of(path) & 07777));
  if (std::string wrong = w.check(read_bytes(path)); !wrong.empty()) f.check(false, wrong);
  f.names(dir, {"out.csv"});
}

void new_file_under_the_umask(const Writer& w, const TempFolder& dir, Faults& f) {
  const mode_t old = ::umask(027);
  const int code = w.write(dir / "new.csv", {});
  ::umask(old);
  f.code(code, 0);
  const mode_t mode = mode_of(dir / "new.csv") & 07777;
  f.check(mode == 0640, "mode 0" + std::to_string((mode >> 6) & 7) + std::to_string((mode >> 3) & 7) +
                            std::to_string(mode & 7) + ", expected 0640");
  f.names(dir, {"new.csv"});
}

void read_only_file_is_refused(const Writer& w, const TempFolder& dir, Faults& f) {
  const std::string path = dir.write("out.csv", kFormer);
  ::chmod(path.c_str(), 0444);
  const auto attempt = [&](Faults& g) {
    g.code(w.write(path, {}), kErrPermissionDenied);
    g.bytes(path, kFormer);
    g.names(dir, {"out.csv"});
  };
  if (::geteuid() != 0) return attempt(f);
  // Root may write any file: the refusal shows for another user, who owns the folder (and so
  // could rename over the file) but may not write the file itself.
  Faults child = in_child([&](Faults& g) {
    constexpr uid_t kNobody = 65534;
    if (::chown(dir.path().c_str(), kNobody, kNobody) != 0 || ::setgid(kNobody) != 0 ||
        ::setuid(kNobody) != 0) {
      g.skipped = std::string("cannot become another user: ") + std::strerror(errno);
      return;
    }
    if (::access(dir.path().c_str(), W_OK | X_OK) != 0) {
      g.skipped = "the test folder lies where another user cannot reach it";
      return;
    }
    attempt(g);
  });
  f = child;
}

void device_is_written_directly(const Writer& w, const TempFolder& dir, Faults& f) {
  f = in_child([&](Faults& g) {
    if (!private_tmpfs(g, dir.path().string(), "size=1m")) return;
    struct Device {
      const char* name;
      unsigned int minor;
      int expected;
    } devices[] = {{"null", 3, 0}, {"full", 7, kErrDiskFull}};  // as /dev/null and /dev/full
    for (const Device& d : devices) {
      if (::mknod((dir / d.name).c_str(), S_IFCHR | 0666, ::makedev(1, d.minor)) != 0) {
        g.skipped = std::string("cannot make a device: ") + std::strerror(errno);
        return;
      }
      // A temporary file renamed over it would succeed on this tmpfs and replace the device.
      g.code(w.write(dir / d.name, {}), d.expected);
      struct stat info{};
      g.check(::lstat((dir / d.name).c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
                  info.st_rdev == ::makedev(1, d.minor),
              std::string(d.name) + " is no longer the device");
    }
    g.names(dir, {"full", "null"});
  });
}

// The writer is handed the identity of the input it would overwrite, reached by `name`.
void refuse_the_input(const Writer& w, const TempFolder& dir, Faults& f, const std::string& name) {
  const std::string input = dir / "input.csv";
  const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  SaveOptions options;
  options.input = file_identity(fd);
  f.check(options.input.has_value(), "no identity");
  f.code(w.write(dir / name, options), kErrFileAlreadyOpen);
  ::close(fd);
  f.bytes(input, kFormer);
}

void output_is_the_input(const Writer& w, const TempFolder& dir, Faults& f) {
  dir.write("input.csv", kFormer);
  refuse_the_input(w, dir, f, "input.csv");
  f.names(dir, {"input.csv"});
}

void output_is_a_link_to_the_input(const Writer& w, const TempFolder& dir, Faults& f) {
  dir.write("input.csv", kFormer);
  std::filesystem::create_symlink("input.csv", dir / "out.csv");
  refuse_the_input(w, dir, f, "out.csv");
  f.names(dir, {"input.csv", "out.csv"});
}

void output_is_a_hard_link_of_the_input(const Writer& w, const TempFolder& dir, Faults& f) {
  dir.write("input.csv", kFormer);
  std::filesystem::create_hard_link(dir / "input.csv", dir / "out.csv");
  refuse_the_input(w, dir, f, "out.csv");
  f.names(dir, {"input.csv", "out.csv"});
}

void full_disk_keeps_the_former_file(const Writer& w, const TempFolder& dir, Faults& f) {
  f = in_child([&](Faults& g) {
    if (!private_tmpfs(g, dir.path().string(), "size=256k")) return;
    const std::string path = dir.write("out.csv", kFormer);
    // Fill what is left, so that even a short content finds no room.
    const int filler = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    g.check(errno == ENOSPC, "the tmpfs did not fill up");
    ::close(filler);
    g.code(w.write(path, {}), kErrDiskFull);
    g.bytes(path, kFormer);
    g.names(dir, {"filler", "out.csv"});
  });
}

// The writer is blocked inside a write, part of the content out, and the process is sent
// `signal`: it must end by that signal, the former file as it was and no temporary left.
void ended_by(int signal, const Writer& w, const TempFolder& dir, Faults& f) {
  struct sigaction current{};
  ::sigaction(signal, nullptr, &current);
  if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) {
    f.skipped = "the signal is ignored in this process, as in its children";
    return;
  }
  const std::string path = dir.write("out.csv", kFormer);
  int ready[2];
  int never[2];
  if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(never, O_CLOEXEC) != 0) return f.check(false, "no pipes");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(never[1]);
    SaveOptions options;
    auto writes = std::make_shared<int>(0);
    options.ops.write = [writes, ready_fd = ready[1], never_fd = never[0]](
                            int fd, const void* data, std::size_t size) -> ssize_t {
      if ((*writes)++ == 1) {
        // The first piece is out: tell the test, then wait for what never comes.
        (void)::write(ready_fd, "r", 1);
        char c;
        while (::read(never_fd, &c, 1) != 0) {
        }
      }
      return ::write(fd, data, std::min<std::size_t>(size, 8));
    };
    w.write(path, options);
    ::_exit(0);  // not reached when the signal does its work
  }
  ::close(ready[1]);
  ::close(never[0]);
  char c = 0;
  ssize_t got;
  while ((got = ::read(ready[0], &c, 1)) < 0 && errno == EINTR) {
  }
  f.check(got == 1, "the writer never got half-way");
  if (got == 1) f.check(dir.names().size() == 2, "no temporary file beside the target mid-write");
  ::kill(pid, signal);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  ::close(never[1]);
  f.check(WIFSIGNALED(status) && WTERMSIG(status) == signal,
          "the writer did not end by the signal (status " + std::to_string(status) + ")");
  f.bytes(path, kFormer);
  f.names(dir, {"out.csv"});
}

const Case kCases[] = {
    {"pipe", pipe_is_written_directly},
    {"link", link_to_a_file},
    {"dangling_link", dangling_link},
    {"mode_0600", private_file_stays_private},
    {"new_file_umask_027", new_file_under_the_umask},
    {"read_only_file", read_only_file_is_refused},
    {"device", device_is_written_directly},
    {"output_is_input", output_is_the_input},
    {"output_links_to_input", output_is_a_link_to_the_input},
    {"output_is_hard_link_of_input", output_is_a_hard_link_of_the_input},
    {"full_disk", full_disk_keeps_the_former_file},
    {"sigterm_mid_write", [](const Writer& w, const TempFolder& d, Faults& f) { ended_by(SIGTERM, w, d, f); }},
    {"sigint_mid_write", [](const Writer& w, const TempFolder& d, Faults& f) { ended_by(SIGINT, w, d, f); }},
};

// The names in a failure's heading, not the bytes of the structs.
void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class WriterFaults : public ::testing::TestWithParam<std::tuple<Writer, Case>> {};

TEST_P(WriterFaults, EveryWriterPassesEveryCase) {
  const auto& [writer, fault] = GetParam();
  TempFolder dir;
  Faults faults;
  fault.run(writer, dir, faults);
  if (!faults.skipped.empty()) GTEST_SKIP() << faults.skipped;
  EXPECT_EQ(faults.text, "");
}

INSTANTIATE_TEST_SUITE_P(
    AllWriters, WriterFaults, ::testing::Combine(::testing::ValuesIn(kWriters), ::testing::ValuesIn(kCases)),
    [](const ::testing::TestParamInfo<WriterFaults::ParamType>& param_info) {
      return std::string(std::get<0>(param_info.param).name) + "__" +
             std::get<1>(param_info.param).name;
    });

}  // namespace
}  // namespace tesmera::faults
