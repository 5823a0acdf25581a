#pragma once
// How many CPUs this process may actually keep busy: the CPUs of its affinity mask (taskset,
// a container's cpuset), lowered to its cgroup's CPU quota where one is set. The hardware's
// thread count alone overstates both, and threads beyond them only wait for each other.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tesmera {

/// At least 1. Reads the affinity mask and the cgroup v2 files on every call.
unsigned usable_cpus();

namespace usable_cpus_detail {

/// The whole CPUs a cgroup v2 `cpu.max` text allows ("150000 100000": 1 of them, at least 1);
/// nullopt for "max" (no quota) and for text that is not a quota.
std::optional<unsigned> cpus_of_quota(std::string_view cpu_max);

/// The process's cgroup v2 path ("/a/b") from the text of /proc/self/cgroup (its "0::" line).
std::optional<std::string> cgroup_v2_path(std::string_view proc_self_cgroup);

/// Where the cgroup v2 hierarchy is mounted (`point`), and which of its cgroups appears there
/// (`root`, "/" unless a container mounted only its own part).
struct CgroupMount {
  std::string point;
  std::string root;
};
/// The cgroup v2 mount from the text of /proc/self/mountinfo.
std::optional<CgroupMount> cgroup_v2_mount(std::string_view mountinfo);

/// Reads a whole file; nullopt when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

/// The seam of usable_cpus(): `affinity` CPUs in the mask (0 when unknown, then `hardware`),
/// lowered to the smallest quota of the process's cgroup and its ancestors read through `read`.
unsigned usable_cpus_from(unsigned affinity, unsigned hardware, const FileReader& read);

}  // namespace usable_cpus_detail
}  // namespace tesmera
