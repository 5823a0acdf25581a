// Faults of the environment around the three file operations: a full disk, a writer that fails
// half-way, paths that cannot be used, a data file that changes between the choice and OK, and a
// file far larger than any data set. Each gives its code, the former file stays byte for byte,
// no temporary file is left, and a failed read changes nothing.

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "fault_support.h"
#include "files/atomic_file.h"
#include "files/file_errors.h"
#include "files/file_operations.h"
#include "files/file_window.h"
#include "files/variables_file.h"
#include "scripted_file_window.h"

namespace tesmera::faults {
namespace {

using Writer = std::function<int(const std::string&, const AnalysisState&, const FileOps&)>;

struct NamedWriter {
  const char* name;
  Writer write;
};

const NamedWriter kWriters[] = {
    {"variables file",
     [](const std::string& p, const AnalysisState& s, const FileOps& o) { return write_variables_file(p, s, o); }},
    {"results report",
     [](const std::string& p, const AnalysisState& s, const FileOps& o) { return write_results_report(p, s, o); }},
};

TEST(FileFaults, DiskFullDeviceGives61) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this system";
  auto state = state_with_results();
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    EXPECT_EQ(w.write("/dev/full", *state, FileOps{}), kErrDiskFull);
  }
  EXPECT_EQ(write_variables_file("/dev/full", *state), kErrDiskFull);
  EXPECT_EQ(write_results_report("/dev/full", *state), kErrDiskFull);
}

// A fault injected into one system call of a save over an existing regular file.
struct InjectedFault {
  const char* name;
  std::function<void(FileOps&)> inject;
  int expected;
};


void fail_write_after(FileOps& ops, std::size_t allowed, int err) {
  auto written = std::make_shared<std::size_t>(0);
  ops.write = [written, allowed, err](int fd, const void* data, std::size_t size) -> ssize_t {
    if (*written >= allowed) {
      errno = err;
      return -1;
    }
    std::size_t now = std::min(size, allowed - *written);
    ssize_t got = ::write(fd, data, now);
    if (got > 0) *written += static_cast<std::size_t>(got);
    return got;
  };
}

const InjectedFault kFaults[] = {
    {"no space at the first write", [](FileOps& o) { fail_write_after(o, 0, ENOSPC); }, kErrDiskFull},
    {"no space after part of the file", [](FileOps& o) { fail_write_after(o, 17, ENOSPC); }, kErrDiskFull},
    {"quota exceeded half-way", [](FileOps& o) { fail_write_after(o, 5, EDQUOT); }, kErrDiskFull},
    {"device error while writing", [](FileOps& o) { fail_write_after(o, 3, EIO); }, kErrDeviceIo},
    {"write makes no progress",
     [](FileOps& o) { o.write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; }, kErrDeviceIo},
    {"no space at the flush",
     [](FileOps& o) { o.fsync = [](int) { errno = ENOSPC; return -1; }; }, kErrDiskFull},
    {"device error at the flush",
     [](FileOps& o) { o.fsync = [](int) { errno = EIO; return -1; }; }, kErrDeviceIo},
    {"rename refused",
     [](FileOps& o) { o.rename = [](const char*, const char*) { errno = EACCES; return -1; }; },
     kErrPermissionDenied},
    {"rename across file systems",
     [](FileOps& o) { o.rename = [](const char*, const char*) { errno = EXDEV; return -1; }; },
     kErrRenameAcrossDrives},
};

TEST(FileFaults, InjectedWriteFaultKeepsTheFormerFileAndLeavesNoTemporary) {
  auto state = state_with_results();
  const std::string former = "4,2\r\n9,9\r\n9,9\r\n9,9\r\n9,9\r\n(the user's former file)\r\n";
  for (const auto& w : kWriters) {
    for (const auto& f : kFaults) {
      SCOPED_TRACE(std::string(w.name) + ": " + f.name);
      TempFolder dir;
      const std::string target = dir / "saved.txt";
      write_bytes(target, former);
      const auto before = snapshot(dir.path());
      FileOps ops;
      f.inject(ops);
      EXPECT_EQ(w.write(target, *state, ops), f.expected);
      EXPECT_EQ(read_bytes(target), former);
      EXPECT_EQ(snapshot(dir.path()), before);  // nothing added: no temporary file left
    }
  }
}

TEST(FileFaults, InjectedWriteFaultOnANewFileLeavesNothing) {
  auto state = state_with_results();
  for (const auto& w : kWriters) {
    for (const auto& f : kFaults) {
      SCOPED_TRACE(std::string(w.name) + ": " + f.name);
      TempFolder dir;
      FileOps ops;
      f.inject(ops);
      EXPECT_EQ(w.write(dir / "new.txt", *state, ops), f.expected);
      EXPECT_TRUE(snapshot(dir.path()).empty());
    }
  }
}

// Paths the system cannot use, for a save and for a read.
struct PathCase {
  const char* name;
  std::function<std::string(const TempFolder&)> path;
  int save_code;
  int read_code;
};

const PathCase kPaths[] = {
    {"empty path", [](const TempFolder&) { return std::string(); }, kErrBadFileName, kErrBadFileName},
    {"target folder missing", [](const TempFolder& d) { return d / "missing/out.csv"; }, kErrPathNotFound,
     kErrPathNotFound},
    {"two folders missing", [](const TempFolder& d) { return d / "missing/deeper/out.csv"; },
     kErrPathNotFound, kErrPathNotFound},
    {"target is a folder", [](const TempFolder& d) { return d / "sub"; }, kErrPathAccess, kErrPathAccess},
    {"folder path with its separator", [](const TempFolder& d) { return d / "sub/"; }, kErrPathAccess,
     kErrPathAccess},
    {"path through a regular file", [](const TempFolder& d) { return d / "plain.csv/out.csv"; },
     kErrPathNotFound, kErrPathNotFound},
    {"name too long", [](const TempFolder& d) { return d / std::string(NAME_MAX + 1, 'n'); }, kErrPathAccess,
     kErrPathAccess},
    {"path too long", [](const TempFolder& d) {
       std::string p = d.path().string();
       while (p.size() <= PATH_MAX) p += "/sub";
       return p + "/out.csv";
     }, kErrPathAccess, kErrPathAccess},
};

TEST(FileFaults, UnusablePathsGiveTheirCodesAndChangeNothing) {
  auto state = state_with_results();
  for (const auto& c : kPaths) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    fs::create_directory(dir.path() / "sub");
    write_bytes(dir.path() / "plain.csv", "2,2\r\n1,2\r\n3,4\r\n");
    const auto before = snapshot(dir.path());
    const std::string path = c.path(dir);
    for (const auto& w : kWriters) {
      SCOPED_TRACE(w.name);
      EXPECT_EQ(w.write(path, *state, FileOps{}), c.save_code);
    }
    const auto former = std::make_unique<AnalysisState>(*state);
    EXPECT_EQ(read_variables_file(path, *state), c.read_code);
    EXPECT_EQ(changed_field(*former, *state), "") << "a failed read changed the state";
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

TEST(FileFaults, CodesOfTheseFaultsHaveTheirOwnMessages) {
  EXPECT_EQ(file_error_message(kErrDiskFull).japanese(), "ﾃﾞｨｽｸの空き容量が不足しています。(ｺｰﾄﾞ 61)");
  EXPECT_EQ(file_error_message(kErrPathNotFound).japanese(), "ﾊﾟｽが見つかりません。(ｺｰﾄﾞ 76)");
  EXPECT_EQ(file_error_message(kErrPathAccess).japanese(), "ﾊﾟｽが無効です。(ｺｰﾄﾞ 75)");
  EXPECT_EQ(file_error_message(kErrPastEnd).japanese(), "ﾌｧｲﾙにこれ以上ﾃﾞｰﾀがありません。(ｺｰﾄﾞ 62)");
  EXPECT_EQ(file_error_message(kErrFileNotFound).japanese(), "ﾌｧｲﾙが見つかりません。(ｺｰﾄﾞ 53)");
}

// The file window's OK after the data file changed behind the user's back.
using RecordingBox = testing::ScriptedFileWindow;

// The four samples as a data file the user has chosen in the file window, with a state that
// holds results and a copy of it as it was before OK.
struct ChosenDataFile {
  const std::string bytes = read_bytes(testing::fixture("four_samples.csv"));
  TempFolder dir;
  const std::string path = dir.write("data.csv", bytes);
  std::unique_ptr<AnalysisState> state = reading_state();
  const std::unique_ptr<AnalysisState> former = std::make_unique<AnalysisState>(*state);

  static std::unique_ptr<AnalysisState> reading_state() {
    auto s = state_with_results();
    s->file_mode = kFileRead;
    return s;
  }
};

TEST(FileFaults, DataFileRemovedBetweenChoiceAndOk) {
  ChosenDataFile chosen;
  fs::remove(chosen.path);  // after the user chose it in the list
  RecordingBox box;
  EXPECT_EQ(file_window_ok(*chosen.state, chosen.path, box), kErrFileNotFound);
  EXPECT_EQ(box.codes, std::vector<int>{kErrFileNotFound});
  EXPECT_EQ(changed_field(*chosen.former, *chosen.state), "");
}

TEST(FileFaults, DataFileTruncatedBetweenChoiceAndOk) {
  // Every cut before the last value's comma leaves fewer fields than 2 + 4 x 2.
  const std::size_t last_comma = ChosenDataFile().bytes.rfind(',');
  for (std::size_t length = 0; length <= last_comma; ++length) {
    SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
    ChosenDataFile chosen;
    ASSERT_EQ(::truncate(chosen.path.c_str(), static_cast<off_t>(length)), 0);
    RecordingBox box;
    const int code = file_window_ok(*chosen.state, chosen.path, box);
    // "4,": the empty field after the comma is a variable count of 0, which has no option.
    EXPECT_EQ(code, length == 2 ? kErrNoSuchOption : kErrPastEnd);
    EXPECT_EQ(box.codes, std::vector<int>{code});
    EXPECT_EQ(changed_field(*chosen.former, *chosen.state), "");
  }
}

TEST(FileFaults, ReadFailingHalfWayChangesNothing) {
  const ChosenDataFile file;
  struct Case {
    const char* name;
    int err;
    int expected;
  } cases[] = {{"device error", EIO, kErrDeviceIo}, {"file vanished under NFS", ESTALE, kErrOsBase + ESTALE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = state_with_results();
    const auto former = std::make_unique<AnalysisState>(*state);
    FileOps ops;
    auto calls = std::make_shared<int>(0);
    // The first read hands out the counts and two values, the second fails.
    ops.read = [calls, err = c.err](int fd, void* data, std::size_t size) -> ssize_t {
      if ((*calls)++ > 0) {
        errno = err;
        return -1;
      }
      return ::read(fd, data, std::min<std::size_t>(size, 9));
    };
    EXPECT_EQ(read_variables_file(file.path, *state, ops), c.expected);
    EXPECT_EQ(changed_field(*former, *state), "");
  }
}

// Found by the replay of the fuzz corpus under UBSan: an empty text with no storage (a
// default string_view, or an empty buffer's data()) was handed to memcpy as a null pointer.
TEST(FileFaults, EmptyTextWithoutStorageReadsAsNoFields) {
  auto state = state_with_results();
  const auto former = std::make_unique<AnalysisState>(*state);
  EXPECT_EQ(read_variables_text(std::string_view(), *state), kErrPastEnd);
  EXPECT_EQ(changed_field(*former, *state), "");
  TextSource source{std::string_view()};
  char byte = 0;
  EXPECT_EQ(source.read(&byte, 1), 0);
}

// 100 MB of digits on one line: the reader keeps at most one field and stops where it has what
// it needs (time and memory are measured in bench_reader_long_line).
TEST(FileFaults, HundredMegabytesOfDigitsOnOneLine) {
  TempFolder dir;
  constexpr std::size_t kSize = 100u << 20;
  const std::string chunk(1u << 20, '7');
  const std::string header = "2,2\r\n1,2,3,4,";
  {
    std::ofstream digits(dir.path() / "digits.csv", std::ios::binary);
    std::ofstream after(dir.path() / "after_data.csv", std::ios::binary);
    after << header;
    for (std::size_t done = 0; done < kSize; done += chunk.size()) {
      digits << chunk;
      after << chunk;
    }
    ASSERT_TRUE(digits.flush() && after.flush());
  }
  auto state = state_with_results();
  const auto former = std::make_unique<AnalysisState>(*state);
  // As the sample count: a field far too long to be a number.
  EXPECT_EQ(read_variables_file(dir / "digits.csv", *state), kErrTypeMismatch);
  EXPECT_EQ(changed_field(*former, *state), "");
  // After a complete data set: extra values, never read.
  EXPECT_EQ(read_variables_file(dir / "after_data.csv", *state), 0);
  EXPECT_EQ(state->sample_count, 2);
  EXPECT_EQ(state->var_count, 2);
  EXPECT_EQ(state->x_raw[2][2], 4.0);
}

}  // namespace
}  // namespace tesmera::faults
