#pragma once
// The scratch space of a test: a private folder removed afterwards, an environment variable set
// for a scope, whole-file reads and writes, and the path of a shared fixture.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tesmera::testing {

/// Sets `name` to `value` (unsets it for nullptr) until the end of the scope, then puts back what
/// was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const char* value) const;
  std::string name_;
  std::optional<std::string> old_;
};

/// A new folder below the system's temp folder, removed with all it holds at the end of the
/// scope (even where a test took away the owner's permissions).
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The path of `name` inside the folder, as the file functions take it.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string operator/(const std::string& name) const { return file(name); }
  /// Writes `bytes` to `name` inside the folder; its path.
  std::string write(const std::string& name, const std::string& bytes) const;
  /// The names in the folder, to see that no temporary file stayed behind.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

/// A temp folder that TEMP names while it lives (the busy marker's folder).
class TempEnvFolder {
 public:
  TempEnvFolder();
  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path marker() const { return folder_.path() / "$$$_kanvo"; }
  /// True when the marker is there (a dangling link counts).
  bool marker_present() const;

 private:
  TempFolder folder_;
  ScopedEnv temp_;
};

/// The whole content of a file; throws when it cannot be read.
std::string read_bytes(const std::filesystem::path& path);

/// Writes `bytes` to `path`, replacing it; throws when that fails.
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

/// Every entry below `root` (links not followed): its kind, and the bytes of regular files or
/// the target of links, to show that nothing in a folder changed.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);

/// The path of a fixture in tests/data (`name` may hold a subfolder).
std::string fixture(const std::string& name);

}  // namespace tesmera::testing
