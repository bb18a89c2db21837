// Real limits of the system instead of injected faults: a file-size limit and
// a full file system make a save store fewer bytes than asked, and a lowered
// descriptor limit makes opens and creates fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bytes.h"
#include "child_process.h"
#include "folder_names.h"
#include "krel/frame_shift.h"
#include "krel/integrity.h"
#include "krel/line_reader.h"
#include "krel/platform.h"
#include "sanitizers.h"
#include "temp_dir.h"

namespace krel {
namespace {

using Names = std::set<std::string>;
namespace fs = std::filesystem;

// Well-formed lines with a malformed one every fifth line: the new file, the
// report, and the text that Generate writes of them.
struct Original {
  std::string text, shifted, report;
};

Original MakeOriginal(int lines) {
  Original o;
  for (int i = 1; i <= lines; ++i) {
    if (i % 5 == 0) {
      o.text += "malformed line " + std::to_string(i) + "\r\n";
      o.report += "Line " + std::to_string(i) + ": malformed line " + std::to_string(i) + "\r\n";
    } else {
      o.text += "{" + std::to_string(i) + "}{" + std::to_string(i + 1) + "}text\r\n";
      o.shifted += "{" + std::to_string(i + 25) + "}{" + std::to_string(i + 26) + "}text\r\n";
    }
  }
  return o;
}

constexpr rlim_t kFileSizeLimit = 4096;
const std::string kStreamWriteError = "failure: Stream write error";

// Runs a command in a child whose files may not grow past kFileSizeLimit;
// SIGXFSZ is ignored, so the write that meets the limit stores less instead.
std::string WithFileSizeLimit(const std::function<Outcome()>& command) {
  return test::InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
    return test::OutcomeText(command);
  });
}

// A write that meets the limit drops what was written: the file that stood
// at the path stays whole, and where none stood none is left.
TEST(FileSizeLimit, GenerateLeavesTheEarlierNewFileAndWritesNoReport) {
  test::TempDir dir;
  const Original o = MakeOriginal(400);
  ASSERT_GT(o.shifted.size(), kFileSizeLimit);
  const std::string original = dir.Write("film.sub", o.text);
  EXPECT_EQ(WithFileSizeLimit([&] { return Generate(original, dir.Path("new.sub"), 25); }), kStreamWriteError);
  EXPECT_EQ(test::FolderNames(dir.path()), (Names{"film.sub"}));
  dir.Write("new.sub", "earlier\r\n");
  EXPECT_EQ(WithFileSizeLimit([&] { return Generate(original, dir.Path("new.sub"), 25); }), kStreamWriteError);
  EXPECT_EQ(test::FolderNames(dir.path()), (Names{"film.sub", "new.sub"}));
  EXPECT_EQ(dir.Read("new.sub"), "earlier\r\n");
  EXPECT_EQ(dir.Read("film.sub"), o.text);
}

TEST(FileSizeLimit, CheckLeavesTheEarlierReport) {
  test::TempDir dir;
  const Original o = MakeOriginal(2000);
  ASSERT_GT(o.report.size(), kFileSizeLimit);
  const std::string original = dir.Write("film.sub", o.text);
  dir.Write("krel_err.txt", "earlier\r\n");
  EXPECT_EQ(WithFileSizeLimit([&] { return CheckIntegrity(original, dir.Path("new.sub")); }), kStreamWriteError);
  EXPECT_EQ(test::FolderNames(dir.path()), (Names{"film.sub", "krel_err.txt"}));
  EXPECT_EQ(dir.Read("krel_err.txt"), "earlier\r\n");
}

// A small tmpfs, mounted for one test; only root can mount one.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const fs::path& at, const char* size = "size=64k") : at_(at) {
    fs::create_directory(at_);
    if (mount("krel-test", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size) == 0)
      mounted_ = true;
    else
      error_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const noexcept { return mounted_; }
  const std::string& error() const noexcept { return error_; }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string error_;
};

TEST(FullFileSystem, GenerateLeavesNoPartialNewFileAndWritesNoReport) {
  test::TempDir dir;
  const fs::path small = dir.path() / "small";
  SmallFileSystem tmpfs(small);
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.error();

  const Original o = MakeOriginal(20000);
  ASSERT_GT(o.shifted.size(), 64u << 10);
  const std::string original = dir.Write("film.sub", o.text);
  const std::string new_path = (small / "new.sub").string();
  EXPECT_EQ(test::OutcomeText([&] { return Generate(original, new_path, 25); }), kStreamWriteError);
  EXPECT_EQ(test::FolderNames(small), Names{});
  EXPECT_EQ(dir.Read("film.sub"), o.text);
}

// A new file that fits on the disk once fits while its text waits in a
// scratch file beside it too: the scratch file gives up each piece as it is copied.
TEST(FullFileSystem, NewFileThatFitsOnceIsSaved) {
  test::TempDir dir;
  const fs::path small = dir.path() / "small";
  SmallFileSystem tmpfs(small, "size=40m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.error();

  const Original o = MakeOriginal(1200000);
  ASSERT_GT(o.shifted.size(), std::size_t{20} << 20);  // more than half of the disk
  const std::string original = dir.Write("film.sub", o.text);
  const std::string new_path = (small / "new.sub").string();
  EXPECT_EQ(test::OutcomeText([&] { return Generate(original, new_path, 25); }),
            new_path + " generated (240000 errors found)\r\nCheck " + (small / "krel_err.txt").string() +
                " for details.\r\nPlease correct the errors and then try again.");
  EXPECT_TRUE(test::ReadFile(new_path) == o.shifted);
}

// Runs a command in a child whose address space may not pass 1 GiB.
std::string WithAddressSpaceLimit(const std::function<Outcome()>& command) {
  return test::InChild([&] {
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit failed");
    return test::OutcomeText(command);
  });
}

// Memory follows what the file holds, not its size: a huge sparse file that
// a Ctrl-Z ends at once needs none, and a line too long for the memory there
// is ends in the out-of-memory failure with nothing written.
TEST(AddressSpaceLimit, MemoryFollowsTheContentNotTheSize) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "under AddressSanitizer";
  test::TempDir dir;
  const std::string stopped = dir.Write("stopped.sub", "\x1A");
  fs::resize_file(stopped, std::uintmax_t{64} << 30);
  EXPECT_EQ(WithAddressSpaceLimit([&] { return Generate(stopped, dir.Path("new.sub"), 25); }),
            dir.Path("new.sub") + " generated");
  EXPECT_EQ(dir.Read("new.sub"), "");

  dir.Clear();
  const std::string one_line = dir.Write("long.sub", "");
  fs::resize_file(one_line, std::uintmax_t{2} << 30);  // a single line of NUL bytes
  EXPECT_EQ(WithAddressSpaceLimit([&] { return Generate(one_line, dir.Path("new.sub"), 25); }),
            "exception: std::bad_alloc");
  EXPECT_EQ(test::FolderNames(dir.path()), Names{"long.sub"});
}

// A reader whose buffers cannot be had lets its file go: a save of the same
// path, which a reader's file refuses, then goes through.
TEST(AddressSpaceLimit, ReaderWithoutMemoryForItsBuffersReleasesTheFile) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "under AddressSanitizer";
  test::TempDir dir;
  const std::string path = dir.Write("film.sub", "{1}{2}a\r\n");
  EXPECT_EQ(WithAddressSpaceLimit([&] {
              try {
                LineReader reader(path, std::size_t{1} << 30);
              } catch (const std::bad_alloc&) {
                sys::CloseSaved(sys::CreateForSaving(path));
                return Outcome::Message("released");
              }
              return Outcome::Message("the buffers were had");
            }),
            "released");
}

// Runs a command in a child whose descriptor table is full but for spare
// free ones. What it did is described only once the descriptors are given
// back: the sanitizers need a free one to check a call on the exception.
std::string WithDescriptorsUsedUp(int spare, const std::function<Outcome()>& command) {
  return test::InChild([&] {
    const rlimit limit{64, 64};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("setrlimit failed");
    std::vector<int> held;
    for (int fd; (fd = dup(STDERR_FILENO)) >= 0;) held.push_back(fd);
    if (errno != EMFILE || static_cast<int>(held.size()) < spare) return std::string("cannot use up the descriptors");
    for (int i = 0; i < spare; ++i) {
      close(held.back());
      held.pop_back();
    }
    Outcome outcome;
    std::exception_ptr thrown;
    try {
      outcome = command();
    } catch (...) {
      thrown = std::current_exception();
    }
    for (int fd : held) close(fd);
    return test::OutcomeText([&] {
      if (thrown) std::rethrow_exception(thrown);
      return outcome;
    });
  });
}

TEST(DescriptorLimit, OpeningTheOriginalFailsWithTooManyOpenFiles) {
  test::TempDir dir;
  const std::string original = dir.Write("film.sub", "bad\r\n");
  const std::string new_path = dir.Path("new.sub");
  EXPECT_EQ(WithDescriptorsUsedUp(0, [&] { return CheckIntegrity(original, new_path); }),
            "failure: Too many open files (code 4)");
  EXPECT_EQ(WithDescriptorsUsedUp(0, [&] { return Generate(original, new_path, 25); }),
            "failure: Too many open files (code 4)");
  EXPECT_EQ(test::FolderNames(dir.path()), Names{"film.sub"});
}

// With one descriptor left the reader opens, and the save cannot create.
TEST(DescriptorLimit, CreatingTheNewFileFailsWithCannotCreate) {
  test::TempDir dir;
  const std::string original = dir.Write("film.sub", "{1}{2}a\r\nbad\r\n");
  const std::string new_path = dir.Path("new.sub");
  EXPECT_EQ(WithDescriptorsUsedUp(1, [&] { return Generate(original, new_path, 25); }),
            "failure: Cannot create file " + new_path);
  EXPECT_EQ(WithDescriptorsUsedUp(1, [&] { return CheckIntegrity(original, new_path); }),
            "failure: Cannot create file " + dir.Path("krel_err.txt"));
  EXPECT_EQ(test::FolderNames(dir.path()), Names{"film.sub"});
}

}  // namespace
}  // namespace krel
