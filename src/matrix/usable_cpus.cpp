/*
 * Works out how many CPUs this process can really use. It starts from the scheduler's affinity
 * mask, or the hardware count when no mask is available, and lowers that to the tightest cgroup v2
 * quota between the process's own cgroup and the mount point. The parsers see only text and files
 * come through a reader passed in, so the calculation can run on prepared input. Input that is
 * absent or malformed leaves the count as it stands, and the result is at least 1.
 */
#include "matrix/usable_cpus.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tesmera {
namespace usable_cpus_detail {
namespace {

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The whole view must be digits: a sign, a blank, trailing text, an empty view or a value beyond
// 64 bits gives nullopt.
std::optional<std::uint64_t> whole_number(std::string_view s) {
  std::uint64_t v = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (error != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// The lines of a text, without their line feeds.
template <class Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (!visit(text.substr(0, end))) return;
    // Without this return, npos + 1 would wrap to 0 and the last line would be visited forever.
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// The fields are views into the caller's text and must not outlive it. Runs of spaces produce no
// empty fields.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// mountinfo writes space, tab, line feed and backslash in paths as \ooo.
std::string unescaped(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto octal = [&](std::size_t k) { return s[k] >= '0' && s[k] <= '7'; };
    // The bound on i + 3 keeps the digit lookups inside the view. "\040" becomes 0 * 64 + 4 * 8 +
    // 0 = 32, a space.
    if (s[i] == '\\' && i + 3 < s.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// "250000 100000" gives 2, "50000 100000" gives 0 raised to 1, and "max 100000" means no limit, so
// nullopt.
std::optional<unsigned> cpus_of_quota(std::string_view cpu_max) {
  const std::vector<std::string_view> f = fields_of(trimmed(cpu_max));
  if (f.size() != 2 || f[0] == "max") return std::nullopt;
  const auto quota = whole_number(f[0]);
  const auto period = whole_number(f[1]);
  if (!quota || !period || *period == 0) return std::nullopt;
  // Whole CPUs only: threads for a fraction of one would be throttled in turn.
  const std::uint64_t cpus = std::max<std::uint64_t>(*quota / *period, 1);
  // Capped at 2^20 while still 64 bits wide, so the narrowing cannot wrap.
  return static_cast<unsigned>(std::min<std::uint64_t>(cpus, 1u << 20));
}

std::optional<std::string> cgroup_v2_path(std::string_view proc_self_cgroup) {
  std::optional<std::string> path;
  for_each_line(proc_self_cgroup, [&](std::string_view line) {
    if (line.substr(0, 3) != "0::") return true;
    // The first "0::" line decides: the visit ends here even when its path is refused.
    const std::string_view p = trimmed(line.substr(3));
    if (!p.empty() && p.front() == '/') path = std::string(p);
    return false;
  });
  return path;
}

std::optional<CgroupMount> cgroup_v2_mount(std::string_view mountinfo) {
  std::optional<CgroupMount> mount;
  for_each_line(mountinfo, [&](std::string_view line) {
    // id parent major:minor root point options [optional fields] - type source options
    const std::vector<std::string_view> f = fields_of(line);
    const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
    // The order of the tests matters: the field after the dash is read only once it is known to
    // exist.
    if (f.size() < 5 || dash == f.end() || dash + 1 == f.end() || dash - f.begin() < 6 ||
        *(dash + 1) != "cgroup2")
      return true;
    mount = CgroupMount{unescaped(f[4]), unescaped(f[3])};
    return false;
  });
  return mount;
}

unsigned usable_cpus_from(unsigned affinity, unsigned hardware, const FileReader& read) {
  // The hardware count may itself be 0 when unknown.
  unsigned cpus = affinity > 0 ? affinity : std::max(hardware, 1u);
  const auto mountinfo = read("/proc/self/mountinfo");
  const auto own = read("/proc/self/cgroup");
  if (!mountinfo || !own) return cpus;
  const auto mount = cgroup_v2_mount(*mountinfo);
  auto path = cgroup_v2_path(*own);
  if (!mount || !path) return cpus;
  // A mount of part of the hierarchy shows the cgroups below its root.
  if (mount->root != "/") {
    const std::string& r = mount->root;
    // Root "/a" turns "/a/b" into "/b", but "/ab" only shares the prefix and is refused.
    if (path->compare(0, r.size(), r) != 0 || (path->size() > r.size() && (*path)[r.size()] != '/'))
      return cpus;
    path->erase(0, r.size());
  }
  // The quotas of the cgroup and of every ancestor below the mount all apply.
  std::string rel = *path;
  while (!rel.empty() && rel.back() == '/') rel.pop_back();
  // For "/a/b" this reads cpu.max in "/a/b", "/a" and the mount point itself. A non-empty rel
  // starts with a slash, so each erase shortens it and the loop ends.
  for (;;) {
    if (const auto text = read(mount->point + rel + "/cpu.max"))
      if (const auto quota = cpus_of_quota(*text)) cpus = std::min(cpus, *quota);
    if (rel.empty()) break;
    rel.erase(rel.rfind('/'));
  }
  return cpus;
}

}  // namespace usable_cpus_detail

namespace {

// Returns 0 when the mask cannot be had, which makes the caller fall back to the hardware count.
unsigned affinity_count() {
#if defined(__linux__)
  // The mask is as large as the kernel's CPU limit, which can exceed cpu_set_t's 1024.
  for (std::size_t most = 1024; most <= (std::size_t{1} << 16); most *= 2) {
    cpu_set_t* set = CPU_ALLOC(most);
    if (set == nullptr) return 0;
    const std::size_t size = CPU_ALLOC_SIZE(most);
    const int got = sched_getaffinity(0, size, set);
    const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
    // Saved before CPU_FREE, which may change errno.
    const int error = errno;
    CPU_FREE(set);
    if (got == 0) return static_cast<unsigned>(count);
    // EINVAL means the mask was too small for the kernel, so the next size is tried; other errors
    // would not go away with more room.
    if (error != EINVAL) return 0;
  }
#endif
  return 0;
}

std::optional<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

}  // namespace

unsigned usable_cpus() {
  return usable_cpus_detail::usable_cpus_from(affinity_count(),
                                              std::thread::hardware_concurrency(), read_whole);
}

}  // namespace tesmera
