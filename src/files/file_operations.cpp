#include "files/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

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
int read_from(int fd, AnalysisState& state, const FileOps& ops, FileErrorDetail* detail) {
  DescriptorSource source(fd, ops);
  VariablesData data;
  FileErrorDetail found;
  if (int rc = parse_variables(source, data, found); rc != 0) {
    if (detail) *detail = std::move(found);
    return rc;
  }
  commit_variables(data, state);
  return 0;
}

}  // namespace

// Only a regular file is a variables file. A pipe, a socket or a device would make the read
// wait for a writer that may never come, or never end; it is refused at once with the code a
// folder already gets (75): the path names something that cannot be read as a file.
int read_variables_file(const std::string& path, AnalysisState& state, const FileOps& ops,
                        FileErrorDetail* detail) {
  if (path.empty()) return kErrBadFileName;
  // O_NONBLOCK: opening a pipe with no writer returns at once instead of waiting for one; the
  // kind of file is then judged on the open descriptor itself, so nothing can be swapped in
  // between a check and the open. O_NOCTTY: a terminal named here never becomes ours.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A socket cannot be opened at all (ENXIO): not a file either.
    if (errno == ENXIO) return kErrPathAccess;
    return file_error_for_path(errno, path);
  }
  struct stat info{};
  int rc = 0;
  if (::fstat(fd, &info) != 0) {
    rc = file_error_from_errno(errno);
  } else if (!S_ISREG(info.st_mode)) {
    rc = kErrPathAccess;
  } else {
    // A regular file never blocks, but the reads should see the usual blocking descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    rc = read_from(fd, state, ops, detail);
  }
  ::close(fd);  // a read-only descriptor has nothing left to report at close
  return rc;
}

int read_variables_file(const std::string& path, AnalysisState& state) {
  return read_variables_file(path, state, FileOps{});
}

int read_variables_fd(int fd, AnalysisState& state, const FileOps& ops,
                      FileErrorDetail* detail) {
  return read_from(fd, state, ops, detail);
}

int write_variables_file(const std::string& path, const AnalysisState& state,
                         const SaveOptions& options) {
  return save_file(path, variables_file_text(state), options);
}

int write_variables_file(const std::string& path, const AnalysisState& state) {
  return write_variables_file(path, state, FileOps{});
}

int write_results_report(const std::string& path, const AnalysisState& state,
                         const SaveOptions& options) {
  std::optional<std::string> text = results_report_text(state, TextEncoding::cp932);
  if (!text) return kErrGeneral;
  return save_file(path, *text, options);
}

int write_results_report(const std::string& path, const AnalysisState& state) {
  return write_results_report(path, state, FileOps{});
}

int perform_file_operation(AnalysisState& state, const std::string& path,
                           FileErrorDetail* detail) {
  switch (state.file_mode) {
    case kFileRead:
      return read_variables_file(path, state, FileOps{}, detail);
    case kFileSaveVariables:
      return write_variables_file(path, state);
    case kFileSaveReport:
      return write_results_report(path, state);
    default:
      return kErrGeneral;
  }
}

}  // namespace tesmera
