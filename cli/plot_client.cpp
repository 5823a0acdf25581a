#include "cli/plot_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/plot_request.h"
#include "files/atomic_file.h"

extern char** environ;

#ifndef TESMERA_PLOT_HELPER_DIR
#define TESMERA_PLOT_HELPER_DIR "../libexec/tesmera"
#endif

namespace tesmera::cli {

namespace {

constexpr const char* kHelperName = "tesmera-plot";

// The regular-file test is needed because a folder with search permission also passes X_OK.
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
  // Puts back the saved action. The disposition belongs to the whole process, not to one thread,
  // so the scope of this object is kept to the write.
  ~IgnoreSigpipe() { ::sigaction(SIGPIPE, &old_, nullptr); }
  IgnoreSigpipe(const IgnoreSigpipe&) = delete;
  IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

 private:
  struct sigaction old_ {};
};

// Sole owner of one descriptor, with -1 for none. Copying is deleted because two owners would
// close the same number twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the descriptor as gone, so that the destructor after an early reset does not close a
    // number the system may have given out again.
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> plot_helper_for(const std::string& self) {
  const size_t slash = self.rfind('/');
  // Without a slash there is no folder to search from.
  if (slash == std::string::npos) return std::nullopt;
  const std::string folder = self.substr(0, slash);
  // The program's own folder wins. With the default helper folder, /opt/t/bin/tesmera-cli gives
  // /opt/t/bin/tesmera-plot first, then /opt/t/bin/../libexec/tesmera/tesmera-plot.
  for (const std::string& candidate :
       {folder + "/" + kHelperName,
        folder + "/" + TESMERA_PLOT_HELPER_DIR + "/" + kHelperName}) {
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

namespace {

// The helper's environment: this program's, with Qt's platform always the offscreen one (a
// user's xcb fails without a display, vnc would open a server port while the chart is drawn).
std::vector<std::string> helper_environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).rfind("QT_QPA_PLATFORM=", 0) == 0) continue;
    env.emplace_back(*e);
  }
  env.emplace_back("QT_QPA_PLATFORM=offscreen");
  return env;
}

void end_helper(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Runs the helper with `input` on its standard input; its standard output is the image. Input
// and output go through poll, so a helper that neither reads nor writes is ended at the time
// limit instead of holding this program.
RenderResult exchange_with_helper(const std::string& helper, std::string_view input,
                                  std::string& image, std::chrono::milliseconds limit) {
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
  std::vector<std::string> env_strings = helper_environment();
  std::vector<char*> env;
  for (std::string& e : env_strings) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  to_read.reset();
  from_write.reset();
  if (spawned != 0) return RenderResult::no_renderer;
  (void)::fcntl(to_write.get(), F_SETFL, O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  {
    const IgnoreSigpipe ignore;
    std::size_t written = 0;
    char chunk[65536];
    bool reading = true;
    while (reading) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        end_helper(pid);
        image.clear();
        return RenderResult::timed_out;
      }
      pollfd fds[2] = {{from_read.get(), POLLIN, 0}, {to_write.get(), POLLOUT, 0}};
      const nfds_t count = to_write.get() >= 0 ? 2 : 1;
      const int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 1000)));
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
        const ssize_t put = ::write(to_write.get(), input.data() + written, input.size() - written);
        if (put > 0) written += static_cast<std::size_t>(put);
        if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
          to_write.reset();  // all sent, or the helper stopped reading: it sees the end
        }
      }
      if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        const ssize_t got = ::read(from_read.get(), chunk, sizeof chunk);
        if (got == 0) {
          reading = false;
        } else if (got > 0) {
          image.append(chunk, static_cast<size_t>(got));
          if (image.size() > kMaxPlotImageBytes) {
            end_helper(pid);
            image.clear();
            return RenderResult::not_an_image;
          }
        } else if (errno != EINTR && errno != EAGAIN) {
          reading = false;
        }
      }
    }
  }
  from_read.reset();
  to_write.reset();
  // Its output closed, the helper is ending; should it hold on, the limit still stands.
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return RenderResult::draw_failed;
    if (std::chrono::steady_clock::now() >= deadline) {
      end_helper(pid);
      image.clear();
      return RenderResult::timed_out;
    }
    pollfd none{-1, 0, 0};
    (void)::poll(&none, 0, 10);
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
  // readlink adds no terminator and returns the length, so the buffer is cut to it.
  self.resize(static_cast<size_t>(length));
  return plot_helper_for(self);
}

}  // namespace

bool looks_like_image(std::string_view bytes, ImageFormat format) {
  if (bytes.size() < kMinPlotImageBytes || bytes.size() > kMaxPlotImageBytes) return false;
  if (format == ImageFormat::png) {
    // The signature, then the header chunk (length 13, "IHDR") with a width and a height, and
    // the end chunk last: a file cut short or padded is no image.
    constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
    constexpr std::string_view header("\0\0\0\x0dIHDR", 8);
    constexpr std::string_view end("IEND\xae\x42\x60\x82", 8);
    if (bytes.substr(0, 8) != signature || bytes.substr(8, 8) != header) return false;
    const auto dimension = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
      return v;
    };
    return dimension(16) > 0 && dimension(20) > 0 &&
           bytes.substr(bytes.size() - 8) == end;
  }
  // An SVG document: an XML declaration or the svg element first, the svg element closed last.
  std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (bytes.compare(first, 5, "<?xml") != 0 && bytes.compare(first, 4, "<svg") != 0) return false;
  const std::size_t last = bytes.find_last_not_of(" \t\r\n");
  return bytes.find("<svg") != std::string_view::npos && last >= 5 &&
         bytes.compare(last - 5, 6, "</svg>") == 0;
}

RenderResult render_with_helper(const std::string& helper, const ChartRequest& request,
                                const Results& results, std::string& image,
                                std::chrono::milliseconds limit) {
  image.clear();
  const std::string input =
      encode_plot_request(request.kind, request.format, request.pc_x, request.pc_y, results,
                          request.language);
  if (input.size() > kMaxPlotRequestSize) return RenderResult::draw_failed;
  const RenderResult result = exchange_with_helper(helper, input, image, limit);
  if (result == RenderResult::ok && !looks_like_image(image, request.format)) {
    image.clear();
    return RenderResult::not_an_image;
  }
  return result;
}

RenderResult render_with_own_helper(const ChartRequest& request, const Results& results,
                                    std::string& image) {
  image.clear();
  const std::optional<std::string> helper = own_helper();
  if (!helper) return RenderResult::no_renderer;
  return render_with_helper(*helper, request, results, image);
}

}  // namespace tesmera::cli
