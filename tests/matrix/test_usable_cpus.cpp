// The CPU count that sizes the worker threads: the cgroup v2 texts as the kernel writes them,
// the walk up the cgroup's ancestors through a scripted file reader, and the live count against
// an affinity mask this test sets itself.

#include "matrix/usable_cpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tesmera::usable_cpus_detail {
namespace {

// Checks how a CPU count comes out of the affinity mask, the hardware count and the cgroup v2
// quotas. The first three tests give texts to the parsers one by one, the fourth runs the whole
// calculation on a map that stands for the file system, and the last compares the live count with
// a mask set on its own thread. An empty optional means that a text gives no answer, which the
// tables keep apart from a count of one. The last test alone changes process state, and a guard
// puts it back.
TEST(UsableCpus, QuotaTextGivesWholeCpus) {
  struct Case {
    const char* text;
    std::optional<unsigned> cpus;
  };
  const Case cases[] = {
      {"max 100000\n", std::nullopt},  // no quota
      {"max", std::nullopt},
      {"200000 100000\n", 2u},
      {"150000 100000\n", 1u},  // 1.5 CPUs: a second thread would be throttled
      {"50000 100000\n", 1u},   // less than one CPU still runs one thread
      {"400000 50000", 8u},
      {"100000 0\n", std::nullopt},
      {"", std::nullopt},
      {"100000\n", std::nullopt},
      {"-100000 100000", std::nullopt},
      {"12x 100000", std::nullopt},
      {"100000 100000 7", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cpus_of_quota(c.text), c.cpus);
  }
}

// The line that starts with "0::" decides, wherever it stands: last after three v1 lines in the
// second case, first and with a v1 line after it in the fourth. Without such a line the result is
// empty, not "/".
TEST(UsableCpus, CgroupPathIsTheUnifiedHierarchysLine) {
  struct Case {
    const char* text;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"0::/user.slice/user-1000.slice/session-2.scope\n",
       "/user.slice/user-1000.slice/session-2.scope"},
      {"9:name=systemd:/\n4:memory:/job/7\n1:cpu:/\n0::/\n", "/"},  // v1 and v2 side by side
      {"12:cpu,cpuacct:/x\n3:memory:/x\n", std::nullopt},          // v1 only
      {"0::/a\n1:name=systemd:/b", "/a"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cgroup_v2_path(c.text), c.path);
  }
}

TEST(UsableCpus, MountOfTheUnifiedHierarchy) {
  struct Case {
    const char* text;
    std::optional<std::string> point;
    std::string root;
  };
  // The file system type is the word after the lone dash, since the optional fields before it,
  // such as shared:4, may be present or not. In the third case type cgroup2 with source cgroup
  // still counts. The doubled backslash puts the four characters \040 in the text, the octal
  // escape for a space, so the expected point holds a real space.
  const Case cases[] = {
      {"30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
       "rw,nsdelegate\n",
       "/sys/fs/cgroup", "/"},
      {"33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
       "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n",
       "/sys/fs/cgroup/unified", "/"},
      {"611 600 0:26 /kubepods/pod1 /sys/fs/cgroup ro,nosuid master:9 - cgroup2 cgroup rw\n",
       "/sys/fs/cgroup", "/kubepods/pod1"},
      {"50 23 0:40 / /mnt/cg\\040two rw - cgroup2 none rw\n", "/mnt/cg two", "/"},
      {"33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto mount = cgroup_v2_mount(c.text);
    // Stops the test on a mismatch, because both optionals are dereferenced below; where both are
    // empty the loop goes on.
    ASSERT_EQ(mount.has_value(), c.point.has_value());
    if (!mount) continue;
    EXPECT_EQ(mount->point, *c.point);
    EXPECT_EQ(mount->root, c.root);
  }
}

constexpr const char* kMountRoot =
    "30 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
// Only the subtree /pod is mounted, at /cg, so the cgroup /pod/worker has its files in /cg/worker.
constexpr const char* kMountPod = "30 23 0:26 /pod /cg rw - cgroup2 cgroup2 rw\n";

TEST(UsableCpus, AffinityLoweredToTheSmallestQuotaOnTheWayUp) {
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    unsigned affinity;
    unsigned hardware;
    Files files;
    unsigned cpus;
  };
  // The smallest limit wins: with a mask of 8, a/b gives 3 and a gives 1, so the answer is 1. In
  // the case outside the mounted part, /podium merely begins with the letters of /pod; files are
  // planted at both paths a plain text prefix match could arrive at, and reading either would give
  // 2 instead of 8.
  const Case cases[] = {
      {"nothing readable", 6, 15, {}, 6},
      {"affinity unknown", 0, 15, {}, 15},
      {"nothing known", 0, 0, {}, 1},
      {"own quota",
       8,
       15,
       {{"/proc/self/mountinfo", kMountRoot},
        {"/proc/self/cgroup", "0::/job\n"},
        {"/sys/fs/cgroup/job/cpu.max", "200000 100000\n"}},
       2},
      {"quota above the mask",
       2,
       15,
       {{"/proc/self/mountinfo", kMountRoot},
        {"/proc/self/cgroup", "0::/job\n"},
        {"/sys/fs/cgroup/job/cpu.max", "800000 100000\n"}},
       2},
      {"no quota",
       4,
       15,
       {{"/proc/self/mountinfo", kMountRoot},
        {"/proc/self/cgroup", "0::/job\n"},
        {"/sys/fs/cgroup/job/cpu.max", "max 100000\n"}},
       4},
      {"an ancestor's quota is smaller",
       8,
       15,
       {{"/proc/self/mountinfo", kMountRoot},
        {"/proc/self/cgroup", "0::/a/b/c\n"},
        {"/sys/fs/cgroup/a/b/c/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/a/b/cpu.max", "300000 100000\n"},
        {"/sys/fs/cgroup/a/cpu.max", "100000 100000\n"}},
       1},
      {"quota at the mount itself",
       8,
       15,
       {{"/proc/self/mountinfo", kMountRoot},
        {"/proc/self/cgroup", "0::/\n"},
        {"/sys/fs/cgroup/cpu.max", "300000 100000\n"}},
       3},
      {"part of the hierarchy mounted",
       8,
       15,
       {{"/proc/self/mountinfo", kMountPod},
        {"/proc/self/cgroup", "0::/pod/worker\n"},
        {"/cg/worker/cpu.max", "200000 100000\n"}},
       2},
      {"cgroup outside the mounted part",
       8,
       15,
       {{"/proc/self/mountinfo", kMountPod},
        {"/proc/self/cgroup", "0::/podium/worker\n"},
        {"/cg/worker/cpu.max", "200000 100000\n"},
        {"/cgium/worker/cpu.max", "200000 100000\n"}},
       8},
      {"no unified hierarchy",
       8,
       15,
       {{"/proc/self/mountinfo", "33 32 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"},
        {"/proc/self/cgroup", "1:cpu:/job\n"}},
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A path that is not in the map reads as a missing file, so each case lists just the files it
    // needs.
    const FileReader read = [&c](const std::string& path) -> std::optional<std::string> {
      const auto it = c.files.find(path);
      if (it == c.files.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(usable_cpus_from(c.affinity, c.hardware, read), c.cpus);
  }
}

#if defined(__linux__)
// Restores the thread's affinity mask however the test ends.
class AffinityGuard {
 public:
  AffinityGuard() { saved_ok_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0; }
  ~AffinityGuard() {
    if (saved_ok_) sched_setaffinity(0, sizeof saved_, &saved_);
  }
  bool saved() const { return saved_ok_; }
  const cpu_set_t& mask() const { return saved_; }
  AffinityGuard(const AffinityGuard&) = delete;
  AffinityGuard& operator=(const AffinityGuard&) = delete;

 private:
  cpu_set_t saved_{};
  bool saved_ok_ = false;
};

TEST(UsableCpus, FollowsTheAffinityMask) {
  AffinityGuard guard;
  ASSERT_TRUE(guard.saved());
  const auto allowed = static_cast<unsigned>(CPU_COUNT(&guard.mask()));
  const unsigned unpinned = usable_cpus();
  EXPECT_GE(unpinned, 1u);
  EXPECT_LE(unpinned, allowed);
  // Pinned to one of the allowed CPUs, then (where there are two) to two of them.
  cpu_set_t pinned;
  CPU_ZERO(&pinned);
  unsigned taken = 0;
  // Each pass adds one allowed CPU to the mask, so the pinned count is 1, then 2. A quota still
  // holds: if it allows one CPU, unpinned is 1 and the second pass expects min(2, 1) = 1.
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &guard.mask())) continue;
    CPU_SET(cpu, &pinned);
    ++taken;
    ASSERT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);
    EXPECT_EQ(usable_cpus(), std::min(taken, unpinned)) << "pinned to " << taken;  // a quota stays
  }
}
#endif

}  // namespace
}  // namespace tesmera::usable_cpus_detail
