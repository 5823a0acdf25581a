#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "files/file_errors.h"
#include "files/file_operations.h"
#include "files_support.h"

namespace tesmera {
namespace {

using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

const std::string kFormer = "4,2\r\n1,2\r\n2,1\r\n3,3\r\n4,6\r\n";

// Sets the process's file-creation mask for one test and puts it back.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

mode_t permissions(const std::string& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A large content, so that the save takes several writes.
std::string big_content() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(i) + ",0.5\r\n";
  return text;
}

TEST(AtomicSave, ReplacesAFileAndKeepsItsPermissions) {
  TempFolder folder;
  const std::string path = folder.file("data.csv");
  write_bytes(path, kFormer);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(save_file(path, "new content"), 0);
  EXPECT_EQ(read_bytes(path), "new content");
  EXPECT_EQ(permissions(path), 0640u);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"data.csv"});
}

TEST(AtomicSave, ReadOnlyFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  TempFolder folder;
  const std::string path = folder.file("data.csv");
  write_bytes(path, kFormer);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(save_file(path, "new content"), kErrPermissionDenied);
  EXPECT_EQ(read_bytes(path), kFormer);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"data.csv"});
}

TEST(AtomicSave, CreatesANewFileUnderTheUmask) {
  ScopedUmask mask(027);
  TempFolder folder;
  const std::string path = folder.file("new.csv");
  ASSERT_EQ(save_file(path, big_content()), 0);
  EXPECT_EQ(read_bytes(path), big_content());
  EXPECT_EQ(permissions(path), 0640u);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"new.csv"});
}

TEST(AtomicSave, FollowsASymbolicLink) {
  TempFolder folder;
  const std::string target = folder.file("real.csv");
  const std::string link = folder.file("link.csv");
  write_bytes(target, kFormer);
  std::filesystem::create_symlink(target, link);
  ASSERT_EQ(save_file(link, "through the link"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_bytes(target), "through the link");
  EXPECT_EQ(folder.names().size(), 2u);
}

struct Fault {
  const char* name;
  int expected_code;
  void (*install)(FileOps& ops, int& calls);
};

// Each fault strikes after part of the new content has gone out.
const Fault kFaults[] = {
    {"disk full in the middle", kErrDiskFull,
     [](FileOps& ops, int& calls) {
       ops.write = [&calls](int fd, const void* data, std::size_t size) -> ssize_t {
         if (++calls == 1) return ::write(fd, data, size < 1000 ? size : 1000);
         errno = ENOSPC;
         return -1;
       };
     }},
    {"quota at the first write", kErrDiskFull,
     [](FileOps& ops, int&) {
       ops.write = [](int, const void*, std::size_t) -> ssize_t {
         errno = EDQUOT;
         return -1;
       };
     }},
    {"device error at the flush", kErrDeviceIo,
     [](FileOps& ops, int&) {
       ops.fsync = [](int) {
         errno = EIO;
         return -1;
       };
     }},
    {"rename refused", kErrRenameAcrossDrives,
     [](FileOps& ops, int&) {
       ops.rename = [](const char*, const char*) {
         errno = EXDEV;
         return -1;
       };
     }},
};

TEST(AtomicSave, FailedSaveLeavesTheFormerFileAsItWas) {
  for (const Fault& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    TempFolder folder;
    const std::string path = folder.file("data.csv");
    write_bytes(path, kFormer);
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    FileOps ops;
    int calls = 0;
    fault.install(ops, calls);
    EXPECT_EQ(save_file(path, big_content(), ops), fault.expected_code);
    EXPECT_EQ(read_bytes(path), kFormer);
    EXPECT_EQ(permissions(path), 0604u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"data.csv"}) << "a temporary file stayed";
  }
}

TEST(AtomicSave, FailedSaveOfANewFileLeavesNothing) {
  TempFolder folder;
  FileOps ops;
  int calls = 0;
  kFaults[0].install(ops, calls);
  EXPECT_EQ(save_file(folder.file("new.csv"), big_content(), ops), kErrDiskFull);
  EXPECT_TRUE(folder.names().empty());
}

// The file operations themselves save through the same path.
TEST(AtomicSave, FailedVariablesAndReportSavesKeepTheFormerFile) {
  TempFolder folder;
  auto state = testing::earlier_state();
  state->sample_count = 1000;
  state->var_count = 10;
  FileOps ops;
  int calls = 0;
  kFaults[0].install(ops, calls);
  const std::string path = folder.file("data.csv");
  write_bytes(path, kFormer);
  EXPECT_EQ(write_variables_file(path, *state, ops), kErrDiskFull);
  EXPECT_EQ(read_bytes(path), kFormer);
  calls = 0;
  EXPECT_EQ(write_results_report(path, *state, ops), kErrDiskFull);
  EXPECT_EQ(read_bytes(path), kFormer);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"data.csv"});
}

TEST(AtomicSave, DeviceFullFails) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(save_file("/dev/full", big_content()), kErrDiskFull);
  auto state = testing::earlier_state();
  EXPECT_EQ(write_variables_file("/dev/full", *state), kErrDiskFull);
  EXPECT_EQ(write_results_report("/dev/full", *state), kErrDiskFull);
}

TEST(AtomicSave, PipeWithoutReaderFailsAtOnce) {
  TempFolder folder;
  const std::string fifo = folder.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(save_file(fifo, "x"), kErrDeviceUnavailable);
}

TEST(AtomicSave, PathErrors) {
  TempFolder folder;
  write_bytes(folder.file("plain"), "x");
  EXPECT_EQ(save_file("", "x"), kErrBadFileName);
  EXPECT_EQ(save_file(folder.path().string(), "x"), kErrPathAccess);
  EXPECT_EQ(save_file(folder.path().string() + "/", "x"), kErrPathAccess);
  EXPECT_EQ(save_file(folder.file("missing/data.csv"), "x"), kErrPathNotFound);
  EXPECT_EQ(save_file(folder.file("plain/data.csv"), "x"), kErrPathNotFound);
  EXPECT_EQ(save_file(folder.file(std::string(300, 'n')), "x"), kErrPathAccess);
  EXPECT_EQ(read_bytes(folder.file("plain")), "x");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plain"});
}

}  // namespace
}  // namespace tesmera
