/*
 * Gives tests disposable folders and temporary environment settings, using POSIX calls for the
 * environment and the unique folder name, and std::filesystem for most other work. Cleanup rests
 * on destructors. The environment belongs to the whole process, so scopes that set the same
 * variable must end in reverse order.
 */
#include "temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace tesmera::testing {

namespace fs = std::filesystem;

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The old text is copied before the change, as getenv's pointer may not survive it. An unset
  // variable leaves old_ empty, which differs from one set to "".
  if (const char* old = ::getenv(name)) old_ = old;
  set(value);
}

ScopedEnv::~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }

void ScopedEnv::set(const char* value) const {
  if (value) {
    ::setenv(name_.c_str(), value, 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

TempFolder::TempFolder() {
  // mkdtemp replaces the six X characters in place, so it needs a writable string, which
  // afterwards holds the real name.
  std::string pattern = (fs::temp_directory_path() / "tesmera-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The owner's rights come back first, since a folder without them cannot be emptied. The error
  // code keeps both calls from throwing filesystem errors out of the destructor.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::vector<std::string> TempFolder::names() const {
  std::vector<std::string> result;
  for (const auto& entry : fs::directory_iterator(path_)) {
    result.push_back(entry.path().filename().string());
  }
  return result;
}

std::string TempFolder::write(const std::string& name, const std::string& bytes) const {
  write_bytes(path_ / name, bytes);
  return file(name);
}

// folder_ is declared before temp_, so its path exists here, and TEMP is put back before the
// folder is removed.
TempEnvFolder::TempEnvFolder() : temp_("TEMP", folder_.path().c_str()) {}

bool TempEnvFolder::marker_present() const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(marker(), ec));
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing before the check brings out errors of buffered data; a failed open shows here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    std::string key = fs::relative(p, root).string();
    // Links are tested first because is_directory and is_regular_file follow them to the target.
    if (it->is_symlink()) {
      entries[key] = "link:" + fs::read_symlink(p).string();
    } else if (it->is_directory()) {
      entries[key] = "folder";
    } else if (it->is_regular_file()) {
      entries[key] = "file:" + read_bytes(p);
    } else {
      entries[key] = "other";
    }
  }
  return entries;
}

std::string fixture(const std::string& name) { return std::string(TESMERA_TEST_DATA) + "/" + name; }

}  // namespace tesmera::testing
