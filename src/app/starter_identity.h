#pragma once
// Who started a companion program. A companion that stands for work of its starter (the busy
// indicator) must not outlive it; the starter passes its identity in the environment, so that
// the companion's command line stays as it is. A process is named by its pid and its start
// time, so that a pid the system has since given to another process is not mistaken for it.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesmera {

/// The environment variable that carries the starter's identity ("PID:START").
inline constexpr const char* kStarterVariable = "TESMERA_STARTER";

struct ProcessIdentity {
  pid_t pid = 0;
  std::uint64_t start_time = 0;  ///< clock ticks after boot, as /proc/<pid>/stat gives it
  bool operator==(const ProcessIdentity&) const = default;
};

/// What /proc/<pid>/stat says of a process: its state letter and its start time.
struct ProcessStat {
  char state = '?';
  std::uint64_t start_time = 0;
};

/// Reads the text of /proc/<pid>/stat. The command name in parentheses may hold any bytes,
/// spaces and parentheses included, so the fields are counted from the last ')'.
std::optional<ProcessStat> parse_process_stat(std::string_view text);

/// The identity of a process that runs now; nothing when it does not (never was, has ended, or
/// has ended and not yet been reaped) or /proc cannot tell.
std::optional<ProcessIdentity> running_process(pid_t pid);

/// "PID:START", and back; the parse takes only that form (decimal, pid above 0).
std::string identity_text(const ProcessIdentity& identity);
std::optional<ProcessIdentity> parse_identity(std::string_view text);

/// Whether the process `identity` names still runs: the same pid with the same start time.
bool still_running(const ProcessIdentity& identity);

}  // namespace tesmera
