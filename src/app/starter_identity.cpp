#include "app/starter_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <string>

namespace tesmera {

namespace {

// A decimal number that fills the whole text.
template <typename T>
std::optional<T> whole_number(std::string_view text) {
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ProcessStat> parse_process_stat(std::string_view text) {
  const std::size_t close = text.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(close + 1);
  // Fields after the name, from field 3 (the state) on; the start time is field 22.
  constexpr int kStateField = 3;
  constexpr int kStartTimeField = 22;
  ProcessStat stat;
  for (int field = kStateField; field <= kStartTimeField; ++field) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view value = rest.substr(0, end);
    if (value.empty()) return std::nullopt;
    if (field == kStateField) {
      if (value.size() != 1) return std::nullopt;
      stat.state = value.front();
    } else if (field == kStartTimeField) {
      // The last field may end the text or be followed by a line end.
      std::string_view digits = value;
      while (!digits.empty() && digits.back() == '\n') digits.remove_suffix(1);
      const std::optional<std::uint64_t> start = whole_number<std::uint64_t>(digits);
      if (!start) return std::nullopt;
      stat.start_time = *start;
    }
    rest.remove_prefix(end);
  }
  return stat;
}

std::optional<ProcessIdentity> running_process(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The name is at most 64 bytes (escaped); the whole line fits well within this.
  std::array<char, 2048> buffer{};
  std::size_t length = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data() + length, buffer.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
    if (length == buffer.size()) break;
  }
  ::close(fd);
  const std::optional<ProcessStat> stat = parse_process_stat({buffer.data(), length});
  // A zombie (Z) or a dying process (X) has ended; only its entry is left.
  if (!stat || stat->state == 'Z' || stat->state == 'X') return std::nullopt;
  return ProcessIdentity{pid, stat->start_time};
}

std::string identity_text(const ProcessIdentity& identity) {
  return std::to_string(identity.pid) + ":" + std::to_string(identity.start_time);
}

std::optional<ProcessIdentity> parse_identity(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<pid_t> pid = whole_number<pid_t>(text.substr(0, colon));
  const std::optional<std::uint64_t> start = whole_number<std::uint64_t>(text.substr(colon + 1));
  if (!pid || *pid <= 0 || !start) return std::nullopt;
  return ProcessIdentity{*pid, *start};
}

bool still_running(const ProcessIdentity& identity) {
  const std::optional<ProcessIdentity> now = running_process(identity.pid);
  return now && now->start_time == identity.start_time;
}

}  // namespace tesmera
