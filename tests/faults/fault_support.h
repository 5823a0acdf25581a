#pragma once
// Helpers of the fault tests: a private folder per test, an environment variable set for the
// length of a test, a snapshot of a folder to show that nothing in it changed, and a data set.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/analysis_state.h"
#include "fuzz_support.h"

namespace tesmera::faults {

namespace fs = std::filesystem;

class ScopedEnv {
 public:
  /// Sets `name` to `value` (unsets it for nullptr) until the end of the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const char* value) {
    if (value) ::setenv(name_.c_str(), value, 1);
    else ::unsetenv(name_.c_str());
  }
  std::string name_;
  std::optional<std::string> old_;
};

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "tesmera-fault-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

/// Every entry below `root` (links not followed): its kind, and the bytes of regular files or
/// the target of links.
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    std::string key = fs::relative(p, root).string();
    if (it->is_symlink()) entries[key] = "link:" + fs::read_symlink(p).string();
    else if (it->is_directory()) entries[key] = "folder";
    else if (it->is_regular_file()) entries[key] = "file:" + read_file(p);
    else entries[key] = "other";
  }
  return entries;
}

/// The first field in which two states differ, "" when none does (padding plays no part).
inline std::string changed_field(const AnalysisState& before, const AnalysisState& after) {
  const char* field = fuzz::first_difference(before, after);
  return field ? field : "";
}

/// A state with a data set of 4 samples x 2 variables and results present (made-up values: the
/// writers only format what they find).
inline std::unique_ptr<AnalysisState> state_with_results() {
  auto s = std::make_unique<AnalysisState>();
  s->sample_count = 4;
  s->var_count = 2;
  const double data[4][2] = {{1, 2}, {2, 1}, {3, 3}, {4, 6}};
  for (int i = 0; i < 4; ++i)
    for (int v = 0; v < 2; ++v) s->x_raw[i + 1][v + 1] = data[i][v];
  s->s_mat[1] = {0, 1.25, 1.75};
  s->s_mat[2] = {0, 1.75, 3.5};
  s->eig_val = {4.75, 4.45541, 0.29458};
  s->contrib = {1, 0.93798, 0.06201};
  s->cum_contrib = {0, 0.93798, 1};
  s->eig_vec[1] = {0, 0.47918, 0.87771};
  s->eig_vec[2] = {0, 0.87771, -0.47918};
  for (int i = 1; i <= 4; ++i) s->pc_score[i] = {0, 0.5 * i, -0.25 * i};
  s->data_state = kHasResults;
  return s;
}

}  // namespace tesmera::faults
