#include "files/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_errors.h"
#include "files/results_report.h"
#include "files/variables_file.h"

namespace tesmera {

namespace {

class DescriptorSource : public ByteSource {
 public:
  DescriptorSource(int fd, const FileOps& ops) : fd_(fd), ops_(ops) {}
  long read(char* data, std::size_t size) override {
    ssize_t got = ops_.read(fd_, data, size);
    return got < 0 ? -static_cast<long>(errno) : static_cast<long>(got);
  }

 private:
  int fd_;
  const FileOps& ops_;
};

// Parses into a scratch data set; the state changes only when the whole read succeeded.
int read_from(int fd, AnalysisState& state, const FileOps& ops) {
  DescriptorSource source(fd, ops);
  VariablesData data;
  if (int rc = parse_variables(source, data); rc != 0) return rc;
  commit_variables(data, state);
  return 0;
}

}  // namespace

int read_variables_file(const std::string& path, AnalysisState& state, const FileOps& ops) {
  if (path.empty()) return kErrBadFileName;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return file_error_for_path(errno, path);
  struct stat info{};
  int rc = 0;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    rc = file_error_from_errno(EISDIR);
  } else {
    rc = read_from(fd, state, ops);
  }
  ::close(fd);  // a read-only descriptor has nothing left to report at close
  return rc;
}

int read_variables_file(const std::string& path, AnalysisState& state) {
  return read_variables_file(path, state, FileOps{});
}

int read_variables_fd(int fd, AnalysisState& state, const FileOps& ops) {
  return read_from(fd, state, ops);
}

int write_variables_file(const std::string& path, const AnalysisState& state,
                         const FileOps& ops) {
  return save_file(path, variables_file_text(state), ops);
}

int write_variables_file(const std::string& path, const AnalysisState& state) {
  return write_variables_file(path, state, FileOps{});
}

int write_results_report(const std::string& path, const AnalysisState& state,
                         const FileOps& ops) {
  std::optional<std::string> text = results_report_text(state, TextEncoding::cp932);
  if (!text) return kErrGeneral;
  return save_file(path, *text, ops);
}

int write_results_report(const std::string& path, const AnalysisState& state) {
  return write_results_report(path, state, FileOps{});
}

int perform_file_operation(AnalysisState& state, const std::string& path) {
  switch (state.file_mode) {
    case kFileRead:
      return read_variables_file(path, state);
    case kFileSaveVariables:
      return write_variables_file(path, state);
    case kFileSaveReport:
      return write_results_report(path, state);
    default:
      return kErrGeneral;
  }
}

}  // namespace tesmera
