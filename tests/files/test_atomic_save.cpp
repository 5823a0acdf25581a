/*
 * Saves content through save_file and the streaming AtomicWriter into files in temporary folders,
 * and judges a save by the returned code, the bytes at the target and the names left in the
 * folder, which show whether a temporary file stayed. Failures are made by overwriting the write,
 * fsync or rename member of a FileOps with a lambda that sets errno and returns -1, so that a save
 * breaks at a chosen step. The kFaults table holds such replacements for several tests. For the
 * writer, the count of tracked temporaries is compared with its value before the open, since a
 * finished writer must have given its place back.
 */
#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/file_errors.h"
#include "files/file_operations.h"
#include "files/temporary_registry.h"
#include "files_support.h"

namespace tesmera {
namespace {

using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// The content of the target before a save. After a failed save the file is compared with it byte
// for byte, so a truncated or half-written target shows.
const std::string kFormer = "4,2\r\n1,2\r\n2,1\r\n3,3\r\n4,6\r\n";

// Sets the process's file-creation mask for one test and puts it back.
class ScopedUmask {
 public:
  // umask returns the former mask while it sets the new one, so one call does both. The mask
  // belongs to the whole process: without the destructor, files made by later tests would get
  // other permissions.
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

// Gives the permission, set-id and sticky bits without the file type. stat follows links, so a
// link would give its target's mode. If stat fails, the expectation is recorded and the zeroed
// struct gives 0.
mode_t permissions(const std::string& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A large content, so that the save takes several writes.
std::string big_content() {
  std::string text;
  // The 20000 lines make 208890 bytes: 88890 digits and 6 more characters a line. That is far
  // above the 1000 bytes the disk-full fault lets through, so its second write call is reached.
  for (int i = 0; i < 20000; ++i) text += std::to_string(i) + ",0.5\r\n";
  return text;
}

TEST(AtomicSave, ReplacesAFileAndKeepsItsPermissions) {
  TempFolder folder;
  const std::string path = folder.file("data.csv");
  write_bytes(path, kFormer);
  // chmod is not subject to the umask, so the former file has exactly 0640. The rename puts
  // another file in its place, so the mode has to be carried over to that one.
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
  // A rename needs write permission on the folder and not on the file it replaces. The refusal
  // therefore has to come from a look at the target itself, before it is replaced.
  EXPECT_EQ(save_file(path, "new content"), kErrPermissionDenied);
  EXPECT_EQ(read_bytes(path), kFormer);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"data.csv"});
}

TEST(AtomicSave, CreatesANewFileUnderTheUmask) {
  // A new file asked for with 0666 under mask 027 ends as 0640. The mask is declared before the
  // folder, so it is restored only after the folder has been removed.
  ScopedUmask mask(027);
  TempFolder folder;
  const std::string path = folder.file("new.csv");
  ASSERT_EQ(save_file(path, big_content()), 0);
  EXPECT_EQ(read_bytes(path), big_content());
  EXPECT_EQ(permissions(path), 0640u);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"new.csv"});
}

struct LinkCase {
  const char* name;
  // Links to make in the folder: where the link lies, and its text (kept as given).
  std::vector<std::pair<std::string, std::string>> links;
  const char* saved_through;  ///< the path given to the save
  const char* target;         ///< the file that must end up with the content
  bool target_exists;         ///< whether the target holds a former file
};

// The save follows the links to the file they name, dangling or not; every link stays as it was.
const LinkCase kLinkCases[] = {
    {"link to an existing file", {{"link.csv", "@/real.csv"}}, "link.csv", "real.csv", true},
    {"dangling link", {{"link.csv", "@/sub/new.csv"}}, "link.csv", "sub/new.csv", false},
    {"relative link into another folder", {{"link.csv", "sub/real.csv"}}, "link.csv",
     "sub/real.csv", true},
    {"relative dangling link, read against the link's own folder",
     {{"sub/link.csv", "../other/new.csv"}}, "sub/link.csv", "other/new.csv", false},
    {"chain of links", {{"a.csv", "b.csv"}, {"b.csv", "sub/c.csv"}, {"sub/c.csv", "../real.csv"}},
     "a.csv", "real.csv", true},
    {"dangling chain", {{"a.csv", "sub/b.csv"}, {"sub/b.csv", "@/other/new.csv"}}, "a.csv",
     "other/new.csv", false},
};

TEST(AtomicSave, SymbolicLinksAreFollowedAndStay) {
  for (const LinkCase& c : kLinkCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::filesystem::path root = folder.path();
    // Both folders are made for every case, because a save into a missing folder is an error (see
    // PathErrors) and the dangling links point into them.
    std::filesystem::create_directory(root / "sub");
    std::filesystem::create_directory(root / "other");
    if (c.target_exists) write_bytes(folder.file(c.target), kFormer);
    std::vector<std::pair<std::filesystem::path, std::string>> made;
    for (const auto& [where, text] : c.links) {
      // "@" stands for the test's folder, so that a case can give an absolute link.
      const std::string link_text = text.rfind('@', 0) == 0 ? root.string() + text.substr(1) : text;
      // A symbolic link stores its text without looking at the target, so the links of a chain can
      // be made in any order and before the file they lead to.
      std::filesystem::create_symlink(link_text, root / where);
      made.emplace_back(root / where, link_text);
    }
    FileOps ops;
    std::string renamed_from;
    // The temporary file's name is gone once the save has ended, so the replaced rename notes it
    // before doing the real work.
    ops.rename = [&renamed_from](const char* from, const char* to) {
      renamed_from = from;
      return std::rename(from, to);
    };

    ASSERT_EQ(save_file(folder.file(c.saved_through), "through the link", ops), 0);

    EXPECT_EQ(read_bytes(folder.file(c.target)), "through the link");
    // symlink_status does not follow the last link, so a link standing in the target's place would
    // not pass as a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder.file(c.target))));
    for (const auto& [link, text] : made) {
      EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
      // read_symlink throws on anything but a link, which would end the test, so it is called only
      // where the expectation above held.
      if (std::filesystem::is_symlink(link)) {
        EXPECT_EQ(std::filesystem::read_symlink(link), text);
      }
    }
    // The temporary file lay beside the target, so the rename never crosses a mount point.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(renamed_from).parent_path(),
                                            std::filesystem::path(folder.file(c.target)).parent_path()))
        << renamed_from;
    std::size_t entries = 0;
    // The walk enters sub and other too, where a temporary file could lie, and counts a link as
    // itself. The chain of three links gives 2 + 3 + 1 = 6 entries.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      (void)entry;
      ++entries;
    }
    // The two folders, the links and the target: no temporary file stayed anywhere.
    EXPECT_EQ(entries, 2 + c.links.size() + 1);
  }
}

// The name of the i-th link of a chain or a ring (appended, not prefixed: GCC 12 misreads a
// prefix as overlapping copies).
std::string link_name(int i) { return std::to_string(i) + ".lnk"; }

TEST(AtomicSave, LoopOfLinksIsAPathError) {
  const struct {
    const char* name;
    int length;  ///< links in the ring (1: a link to itself)
  } rings[] = {{"link to itself", 1}, {"two links naming each other", 2}, {"ring of five", 5}};
  for (const auto& ring : rings) {
    SCOPED_TRACE(ring.name);
    TempFolder folder;
    for (int i = 0; i < ring.length; ++i) {
      // Link i names link i + 1 and the last one names link 0. With length 1, (0 + 1) % 1 is 0, so
      // the link names itself.
      std::filesystem::create_symlink(link_name((i + 1) % ring.length),
                                      folder.file(link_name(i)));
    }
    EXPECT_EQ(save_file(folder.file(link_name(0)), "x"), kErrPathAccess);
    EXPECT_EQ(folder.names().size(), static_cast<std::size_t>(ring.length));
    for (int i = 0; i < ring.length; ++i) {
      EXPECT_TRUE(std::filesystem::is_symlink(folder.file(link_name(i))));
    }
  }
}

// A chain longer than the system follows is refused like a loop, not followed without end.
TEST(AtomicSave, OverlongChainOfLinksIsAPathError) {
  TempFolder folder;
  constexpr int kLinks = 60;
  for (int i = 0; i < kLinks; ++i) {
    // The last link, 59.lnk, names 60.lnk, which is not there. Linux gives up after 40 links; a
    // save that followed them all would create that file, and the count below would be 61.
    std::filesystem::create_symlink(link_name(i + 1), folder.file(link_name(i)));
  }
  EXPECT_EQ(save_file(folder.file(link_name(0)), "x"), kErrPathAccess);
  EXPECT_EQ(folder.names().size(), static_cast<std::size_t>(kLinks));
}

// One way for a save to fail. install is a plain function pointer, so the table's lambdas capture
// nothing and get the call counter from the test; the counter must live as long as the FileOps is
// used.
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
         // The first call really writes, but at most 1000 bytes. The saver has to take this short
         // write as progress and call again for the rest, and that second call meets the full
         // disk.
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
       // The write calls have succeeded by now, so the save may not report success before it has
       // looked at the result of fsync.
       ops.fsync = [](int) {
         errno = EIO;
         return -1;
       };
     }},
    {"rename refused", kErrRenameAcrossDrives,
     [](FileOps& ops, int&) {
       // This strikes at the last step, when the temporary file is complete, so the cleanup has to
       // cover that state too.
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
    // 0604 is not what a new file gets under the usual masks 022 or 077 (0644 and 0600), so a file
    // made anew in place of the former one would show.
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
  // Entry 0 is the disk-full fault; this test and the next one rely on its place in the table.
  kFaults[0].install(ops, calls);
  EXPECT_EQ(save_file(folder.file("new.csv"), big_content(), ops), kErrDiskFull);
  EXPECT_TRUE(folder.names().empty());
}

// The file operations themselves save through the same path.
TEST(AtomicSave, FailedVariablesAndReportSavesKeepTheFormerFile) {
  TempFolder folder;
  auto state = testing::earlier_state();
  // The 3 by 2 values of the earlier state would fit into the 1000 bytes of the first write. With
  // 1000 rows of 10 the output is longer and the fault strikes.
  state->sample_count = 1000;
  state->var_count = 10;
  FileOps ops;
  int calls = 0;
  kFaults[0].install(ops, calls);
  const std::string path = folder.file("data.csv");
  write_bytes(path, kFormer);
  EXPECT_EQ(write_variables_file(path, *state, ops), kErrDiskFull);
  EXPECT_EQ(read_bytes(path), kFormer);
  // With the counter left above 0 the report's first write would already fail; reset, it again
  // lets part of the content out first.
  calls = 0;
  EXPECT_EQ(write_results_report(path, *state, ops), kErrDiskFull);
  EXPECT_EQ(read_bytes(path), kFormer);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"data.csv"});
}

TEST(AtomicSave, DeviceFullFails) {
  // Linux's /dev/full opens normally and fails a write with ENOSPC, so the kernel itself gives the
  // error here. The small state must fail too, so buffered bytes have to be written out before the
  // code is returned.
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
  // A plain open of a FIFO for writing waits until a reader comes, and this test would hang. The
  // save has to open it without waiting and turn the error into a code.
  EXPECT_EQ(save_file(fifo, "x"), kErrDeviceUnavailable);
}

TEST(AtomicSave, PathErrors) {
  TempFolder folder;
  write_bytes(folder.file("plain"), "x");
  EXPECT_EQ(save_file("", "x"), kErrBadFileName);
  EXPECT_EQ(save_file(folder.path().string(), "x"), kErrPathAccess);
  EXPECT_EQ(save_file(folder.path().string() + "/", "x"), kErrPathAccess);
  EXPECT_EQ(save_file(folder.file("missing/data.csv"), "x"), kErrPathNotFound);
  // A plain file used as a folder gives the same code as a missing folder.
  EXPECT_EQ(save_file(folder.file("plain/data.csv"), "x"), kErrPathNotFound);
  // 300 characters are more than the 255 that Linux file systems commonly allow for one name.
  EXPECT_EQ(save_file(folder.file(std::string(300, 'n')), "x"), kErrPathAccess);
  EXPECT_EQ(read_bytes(folder.file("plain")), "x");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plain"});
}

// The streaming form: what a writer left uncommitted, or failed, leaves behind.
TEST(AtomicWriter, DestroyedWithoutCommitLeavesTheFormerFile) {
  TempFolder folder;
  const std::string path = folder.file("data.csv");
  write_bytes(path, kFormer);
  // The registry is shared by the whole process, so counts are compared with this starting value
  // and not with 0.
  const int tracked = temporaries::tracked_count();
  {
    AtomicWriter writer;
    ASSERT_EQ(writer.open(path), 0);
    ASSERT_EQ(writer.write(big_content()), 0);
    ASSERT_EQ(writer.write(big_content()), 0);
    EXPECT_EQ(folder.names().size(), 2u) << "the temporary file lies beside the target";
    EXPECT_EQ(temporaries::tracked_count(), tracked + 1);
  }
  EXPECT_EQ(read_bytes(path), kFormer);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"data.csv"});
  EXPECT_EQ(temporaries::tracked_count(), tracked);
}

// However a save ends, its place among the tracked temporaries is free again: many more saves
// than there are places are all still tracked while under way.
TEST(AtomicWriter, EveryEndFreesItsTrackedPlace) {
  TempFolder folder;
  const std::string path = folder.file("data.csv");
  const int tracked = temporaries::tracked_count();
  enum class End { commit, abandon, failed_write, failed_rename };
  for (int round = 0; round < 2 * temporaries::kSlots; ++round) {
    // Takes the four ends in turn. Round 0 commits, which creates data.csv; the names check in the
    // rounds that save nothing relies on that.
    const End end = static_cast<End>(round % 4);
    SCOPED_TRACE(round);
    FileOps ops;
    if (end == End::failed_write) {
      ops.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
      };
    }
    if (end == End::failed_rename) {
      ops.rename = [](const char*, const char*) {
        errno = EXDEV;
        return -1;
      };
    }
    AtomicWriter writer;
    ASSERT_EQ(writer.open(path, ops), 0);
    EXPECT_EQ(temporaries::tracked_count(), tracked + 1);
    EXPECT_EQ(writer.write(big_content()), 0);  // buffered: a failing write shows at the commit
    switch (end) {
      case End::commit: EXPECT_EQ(writer.commit(), 0); break;
      case End::abandon: writer.abandon(); break;
      case End::failed_write: EXPECT_EQ(writer.commit(), kErrDiskFull); break;
      case End::failed_rename: EXPECT_EQ(writer.commit(), kErrRenameAcrossDrives); break;
    }
    EXPECT_FALSE(writer.is_open());
    EXPECT_EQ(temporaries::tracked_count(), tracked);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"data.csv"}) << "a temporary file stayed";
  }
}

TEST(AtomicWriter, CallsAfterTheEndGiveTheirCode) {
  TempFolder folder;
  AtomicWriter never_opened;
  EXPECT_EQ(never_opened.write("x"), kErrBadFileMode);
  EXPECT_EQ(never_opened.commit(), kErrBadFileMode);

  AtomicWriter refused;
  // A refused open leaves its code in the writer, and later calls return that code instead of the
  // general one for a writer that is not open.
  EXPECT_EQ(refused.open(folder.file("missing/data.csv")), kErrPathNotFound);
  EXPECT_EQ(refused.write("x"), kErrPathNotFound);
  EXPECT_EQ(refused.commit(), kErrPathNotFound);

  AtomicWriter done;
  ASSERT_EQ(done.open(folder.file("data.csv")), 0);
  ASSERT_EQ(done.write("content"), 0);
  ASSERT_EQ(done.commit(), 0);
  // A commit ends the writer for good: the late write is refused and the committed content stays
  // as it was.
  EXPECT_EQ(done.write("more"), kErrBadFileMode);
  EXPECT_EQ(read_bytes(folder.file("data.csv")), "content");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"data.csv"});
}

}  // namespace
}  // namespace tesmera
