// Files that another process holds with an OFD lock, the limit on open
// files, and the file-system objects a save meets besides regular files:
// FIFOs, devices and symbolic links to files not made yet.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "held_file.h"
#include "krel/failures.h"
#include "krel/frame_shift.h"
#include "krel/integrity.h"
#include "krel/line_list.h"
#include "krel/line_reader.h"
#include "krel/system_codes.h"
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
  EXPECT_IO_ERROR(LineReader reader(original), code::kSharingViolation, "I/O error 32");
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

// A FIFO opened for reading and writing is its own reader: what is saved into
// it goes nowhere, and more than its buffer holds would wait forever.
struct FifoCase {
  const char* name;
  bool generate;  // else check
  const char* fifo;
  const char* written;  // the new file, made before the report is refused; or nullptr
};

class FifoTarget : public Sharing, public testing::WithParamInterface<FifoCase> {};

TEST_P(FifoTarget, IsRefusedAndStaysAFifo) {
  const FifoCase& c = GetParam();
  std::string original = dir_.Write("film.sub", subtitles_);
  ASSERT_EQ(mkfifo(dir_.Path(c.fifo).c_str(), 0600), 0);
  const std::string message = "Cannot create file " + dir_.Path(c.fifo);
  if (c.generate) {
    EXPECT_THROW_MSG(Generate(original, dir_.Path("new.sub"), 1), EFCreateError, message);
  } else {
    EXPECT_THROW_MSG(CheckIntegrity(original, dir_.Path("new.sub")), EFCreateError, message);
  }
  EXPECT_TRUE(fs::is_fifo(dir_.Path(c.fifo)));
  std::set<std::string> names{"film.sub", c.fifo}, present;
  if (c.written) names.insert(c.written);
  for (const auto& entry : fs::directory_iterator(dir_.path())) present.insert(entry.path().filename().string());
  EXPECT_EQ(present, names);
  if (c.written) {
    EXPECT_EQ(dir_.Read(c.written), Bytes("{2}{3}a\r\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FifoTarget,
                         testing::Values(FifoCase{"GenerateNewFile", true, "new.sub", nullptr},
                                         FifoCase{"GenerateReport", true, "krel_err.txt", "new.sub"},
                                         FifoCase{"CheckReport", false, "krel_err.txt", nullptr}),
                         [](const testing::TestParamInfo<FifoCase>& row) { return std::string(row.param.name); });

// Character devices are saved to as files are: /dev/null takes everything,
// /dev/full nothing.
TEST(DeviceTarget, NullTakesTheLinesAndFullFailsTheWrite) {
  LineList list;
  list.Append("{1}{2}a");
  SaveLineList(list, "/dev/null");
  EXPECT_THROW_MSG(SaveLineList(list, "/dev/full"), EWriteError, "Stream write error");
}

// A new path that is a symbolic link to a file not made yet makes that file,
// as a shell redirection does; relative targets are relative to the link's
// folder. Links that lead to a missing folder or round in a loop are the
// create failure of the path as given.
struct LinkCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> links;  // link, then what it names
  const char* made;  // the file the save makes, or nullptr for a refusal
};

class DanglingLink : public testing::TestWithParam<LinkCase> {
 protected:
  test::TempDir dir_;
};

TEST_P(DanglingLink, MakesTheFileItNamesOrNothing) {
  const LinkCase& c = GetParam();
  fs::create_directory(dir_.path() / "links");
  fs::create_directory(dir_.path() / "elsewhere");  // the current folder, which relative targets must not mean
  for (const auto& [link, target] : c.links)
    fs::create_symlink(target == "ABSOLUTE" ? dir_.Path("abs.sub") : target, dir_.path() / link);
  const std::string path = dir_.Path(c.links.front().first);
  test::CurrentDirScope cwd(dir_.path() / "elsewhere");
  LineList list;
  list.Append("{1}{2}a");

  if (c.made) {
    SaveLineList(list, path);
    EXPECT_EQ(dir_.Read(c.made), "{1}{2}a\r\n");
  } else {
    EXPECT_THROW_MSG(SaveLineList(list, path), EFCreateError, "Cannot create file " + path);
  }
  for (const auto& [link, target] : c.links) EXPECT_TRUE(fs::is_symlink(dir_.path() / link)) << link;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
    files += fs::is_regular_file(entry.symlink_status());
  EXPECT_EQ(files, c.made ? 1u : 0u);
  EXPECT_TRUE(fs::is_empty(dir_.path() / "elsewhere"));
}

INSTANTIATE_TEST_SUITE_P(
    Links, DanglingLink,
    testing::Values(LinkCase{"Beside", {{"new.sub", "made.sub"}}, "made.sub"},
                    LinkCase{"RelativeToTheLinksFolder", {{"links/new.sub", "../made.sub"}}, "made.sub"},
                    LinkCase{"IntoAFolder", {{"new.sub", "links/made.sub"}}, "links/made.sub"},
                    LinkCase{"Absolute", {{"new.sub", "ABSOLUTE"}}, "abs.sub"},
                    LinkCase{"Chain", {{"new.sub", "links/hop"}, {"links/hop", "../made.sub"}}, "made.sub"},
                    LinkCase{"ToAMissingFolder", {{"new.sub", "gone/made.sub"}}, nullptr},
                    LinkCase{"Loop", {{"new.sub", "links/a"}, {"links/a", "../new.sub"}}, nullptr}),
    [](const testing::TestParamInfo<LinkCase>& row) { return std::string(row.param.name); });

// A list big enough to wait in a scratch file becomes the new file itself:
// the same bytes, the mode any new file gets or the one the file it replaces
// had, and no file left over.
struct SpilledCase {
  const char* name;
  const char* before;  // "missing", "link" (a dangling link to made.sub) or "existing"
};

class SpilledSave : public testing::TestWithParam<SpilledCase> {
 protected:
  test::TempDir dir_;
};

TEST_P(SpilledSave, WritesEveryByteOnce) {
  const std::string before = GetParam().before;
  fs::create_directory(dir_.path() / "out");
  const std::string path = dir_.Path("out/new.sub");
  const std::string made = before == "link" ? dir_.Path("out/made.sub") : path;
  if (before == "link") fs::create_symlink("made.sub", path);
  struct stat old {};
  if (before == "existing") {
    test::WriteFile(path, std::string(10000, 'o'));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(stat(path.c_str(), &old), 0);
  }
  const mode_t mask = umask(022);
  LineList list(dir_.Path("out"));
  std::string expected;
  // Past several spills, with a tail that is still in memory at the save.
  for (std::size_t i = 0; expected.size() < (std::size_t{3} << 20) + 777; ++i) {
    std::string line = "{" + std::to_string(i) + "}{" + std::to_string(i + 9) + "}" + std::string(i % 61, 'x');
    list.Append(line);
    expected += line + "\r\n";
  }
  SaveLineList(list, path);
  umask(mask);

  EXPECT_TRUE(test::ReadFile(made) == expected);
  struct stat st {};
  ASSERT_EQ(stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, before == "existing" ? 0640u : 0644u);
  EXPECT_EQ(st.st_nlink, 1u);
  if (before == "existing") {
    EXPECT_NE(st.st_ino, old.st_ino);  // the scratch file took its place
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_.path() / "out")) ++entries;
  EXPECT_EQ(entries, before == "link" ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Targets, SpilledSave,
                         testing::Values(SpilledCase{"Missing", "missing"}, SpilledCase{"DanglingLink", "link"},
                                         SpilledCase{"Existing", "existing"}),
                         [](const testing::TestParamInfo<SpilledCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace krel
