#include "cli/plot_client.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/plot_request.h"
#include "files/atomic_file.h"

extern char** environ;

#ifndef TESMERA_PLOT_HELPER_DIR
#define TESMERA_PLOT_HELPER_DIR "../libexec/tesmera"
#endif

namespace tesmera::cli {

namespace {

constexpr const char* kHelperName = "tesmera-plot";

bool is_executable_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// SIGPIPE ignored while the helper is fed: a helper that ends early must give an error of the
// write, not end this program.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old_);
  }
  ~IgnoreSigpipe() { ::sigaction(SIGPIPE, &old_, nullptr); }
  IgnoreSigpipe(const IgnoreSigpipe&) = delete;
  IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

 private:
  struct sigaction old_ {};
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> plot_helper_for(const std::string& self) {
  const size_t slash = self.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string folder = self.substr(0, slash);
  for (const std::string& candidate :
       {folder + "/" + kHelperName,
        folder + "/" + TESMERA_PLOT_HELPER_DIR + "/" + kHelperName}) {
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

namespace {

// Runs the helper with `input` on its standard input; its standard output is the image.
RenderResult exchange_with_helper(const std::string& helper, std::string_view input,
                                  std::string& image) {
  image.clear();
  int to_child[2] = {-1, -1};
  int from_child[2] = {-1, -1};
  if (::pipe2(to_child, O_CLOEXEC) != 0) return RenderResult::draw_failed;
  Fd to_read(to_child[0]);
  Fd to_write(to_child[1]);
  if (::pipe2(from_child, O_CLOEXEC) != 0) return RenderResult::draw_failed;
  Fd from_read(from_child[0]);
  Fd from_write(from_child[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_write.get(), STDOUT_FILENO);
  std::string program = helper;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  to_read.reset();
  from_write.reset();
  if (spawned != 0) return RenderResult::no_renderer;
  {
    const IgnoreSigpipe ignore;
    // The helper reads all of its input before it writes, so writing first cannot deadlock.
    (void)write_all(to_write.get(), input, FileOps{});
    to_write.reset();
  }
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(from_read.get(), chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    image.append(chunk, static_cast<size_t>(got));
  }
  from_read.reset();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return RenderResult::draw_failed;
  }
  // A helper that was killed, or ends with a status of no result, drew nothing usable.
  if (!WIFEXITED(status)) {
    image.clear();
    return RenderResult::draw_failed;
  }
  const int code = WEXITSTATUS(status);
  if (code < 0 || code > static_cast<int>(RenderResult::no_renderer)) {
    image.clear();
    return RenderResult::draw_failed;
  }
  const auto result = static_cast<RenderResult>(code);
  if (result != RenderResult::ok || image.empty()) {
    image.clear();
    return result == RenderResult::ok ? RenderResult::draw_failed : result;
  }
  return RenderResult::ok;
}

std::optional<std::string> own_helper() {
  std::string self(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return std::nullopt;
  self.resize(static_cast<size_t>(length));
  return plot_helper_for(self);
}

}  // namespace

RenderResult render_with_helper(const std::string& helper, const ChartRequest& request,
                                const Results& results, std::string& image) {
  image.clear();
  const std::string input =
      encode_plot_request(request.kind, request.format, request.pc_x, request.pc_y, results,
                          request.language);
  if (input.size() > kMaxPlotRequestSize) return RenderResult::draw_failed;
  return exchange_with_helper(helper, input, image);
}

RenderResult render_with_own_helper(const ChartRequest& request, const Results& results,
                                    std::string& image) {
  image.clear();
  const std::optional<std::string> helper = own_helper();
  if (!helper) return RenderResult::no_renderer;
  return render_with_helper(*helper, request, results, image);
}

}  // namespace tesmera::cli
