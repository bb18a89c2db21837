// Files that another process holds with an OFD lock, and the limit on open
// files: the refusals that the system's sharing rules give.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "held_file.h"
#include "krel/failures.h"
#include "krel/frame_shift.h"
#include "krel/integrity.h"
#include "krel/line_list.h"
#include "krel/line_reader.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;
using test::HeldFile;
namespace fs = std::filesystem;

class Sharing : public testing::Test {
 protected:

  test::TempDir dir_;
  const std::string subtitles_ = Bytes("{1}{2}a\r\nbad\r\n");
};

TEST_F(Sharing, OriginalThatAnotherProcessWritesIsCode32) {
  std::string original = dir_.Write("film.sub", subtitles_);
  HeldFile writer(original, HeldFile::Lock::Write);
  try {
    LineReader reader(original);
    ADD_FAILURE() << "the open succeeded";
  } catch (const EInOutError& failure) {
    EXPECT_EQ(failure.code(), 32);
    EXPECT_STREQ(failure.what(), "I/O error 32");
  }
  EXPECT_THROW_MSG(CheckIntegrity(original, dir_.Path("new.sub")), EInOutError, "I/O error 32");
  EXPECT_THROW_MSG(Generate(original, dir_.Path("new.sub"), 5), EInOutError, "I/O error 32");
  EXPECT_FALSE(dir_.Exists("new.sub"));
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
}

TEST_F(Sharing, OriginalThatAnotherProcessReadsCanBeRead) {
  std::string original = dir_.Write("film.sub", subtitles_);
  HeldFile reader(original, HeldFile::Lock::Read);
  EXPECT_EQ(Generate(original, dir_.Path("new.sub"), 1).refusal, Refusal::None);
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{2}{3}a\r\n"));
}

class SharingHeld : public Sharing, public testing::WithParamInterface<HeldFile::Lock> {};

TEST_P(SharingHeld, SavingOverAHeldFileChangesNothing) {
  std::string path = dir_.Write("held.txt", "held content\r\n");
  HeldFile holder(path, GetParam());
  LineList list;
  list.Append("new");
  EXPECT_THROW_MSG(SaveLineList(list, path), EFCreateError, "Cannot create file " + path);
  EXPECT_EQ(dir_.Read("held.txt"), "held content\r\n");
}

TEST_P(SharingHeld, CheckWithTheReportHeld) {
  std::string original = dir_.Write("film.sub", subtitles_);
  std::string report = dir_.Write("krel_err.txt", "earlier\r\n");
  HeldFile holder(report, GetParam());
  EXPECT_THROW_MSG(CheckIntegrity(original, dir_.Path("new.sub")), EFCreateError, "Cannot create file " + report);
  EXPECT_EQ(dir_.Read("krel_err.txt"), "earlier\r\n");
}

TEST_P(SharingHeld, GenerateWithTheNewFileHeldWritesNoReport) {
  std::string original = dir_.Write("film.sub", subtitles_);
  std::string new_path = dir_.Write("new.sub", "older\r\n");
  HeldFile holder(new_path, GetParam());
  EXPECT_THROW_MSG(Generate(original, new_path, 1), EFCreateError, "Cannot create file " + new_path);
  EXPECT_EQ(dir_.Read("new.sub"), "older\r\n");
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
}

TEST_P(SharingHeld, GenerateWithTheReportHeldKeepsTheNewFile) {
  std::string original = dir_.Write("film.sub", subtitles_);
  std::string report = dir_.Write("krel_err.txt", "earlier\r\n");
  HeldFile holder(report, GetParam());
  EXPECT_THROW_MSG(Generate(original, dir_.Path("new.sub"), 1), EFCreateError, "Cannot create file " + report);
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{2}{3}a\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), "earlier\r\n");
}

INSTANTIATE_TEST_SUITE_P(Locks, SharingHeld, testing::Values(HeldFile::Lock::Read, HeldFile::Lock::Write),
                         [](const testing::TestParamInfo<HeldFile::Lock>& row) {
                           return std::string(row.param == HeldFile::Lock::Read ? "ReadLock" : "WriteLock");
                         });

// Lowers the limit on open files, fills it, and puts both back.
TEST_F(Sharing, TooManyOpenFiles) {
  std::string original = dir_.Write("film.sub", subtitles_);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> fds;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fds.push_back(fd);
  // Looked at only once descriptors are free again: the sanitizers need one
  // to check a call on the exception.
  std::exception_ptr thrown;
  try {
    LineReader reader(original);
  } catch (...) {
    thrown = std::current_exception();
  }
  for (int fd : fds) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_THROW_MSG(if (thrown) std::rethrow_exception(thrown), EInOutError, "Too many open files");
}

}  // namespace
}  // namespace krel
