// What a save leaves on a POSIX disk: a new file that replaces the old one
// whole, in one rename, with the old one's permissions; the links that lead
// to it; and a report that would replace the new file, refused.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "folder_names.h"
#include "krel/failures.h"
#include "krel/frame_shift.h"
#include "krel/line_list.h"
#include "krel/platform.h"
#include "krel/retime.h"
#include "scoped_fault_injector.h"
#include "temp_dir.h"

namespace krel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

LineList OneLine(const std::string& line) {
  LineList list;
  list.Append(line);
  return list;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

class Replacing : public testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(Replacing, TheOldFilesPermissionsStay) {
  const std::string path = dir_.Write("new.sub", "old\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  SaveLineList(OneLine("new"), path);
  EXPECT_EQ(dir_.Read("new.sub"), "new\r\n");
  EXPECT_EQ(ModeOf(path), 0604u);
  EXPECT_EQ(test::FolderNames(dir_.path()), std::set<std::string>{"new.sub"});
}

TEST_F(Replacing, ASymbolicLinkStaysALinkToTheNewText) {
  fs::create_directory(dir_.path() / "real");
  const std::string target = dir_.Write("real/target.sub", "old\r\n");
  fs::create_symlink("real/target.sub", dir_.path() / "new.sub");
  SaveLineList(OneLine("new"), dir_.Path("new.sub"));
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "new.sub"));
  EXPECT_EQ(dir_.Read("real/target.sub"), "new\r\n");
  EXPECT_EQ(test::FolderNames(dir_.path() / "real"), std::set<std::string>{"target.sub"});
}

TEST_F(Replacing, AnotherHardLinkKeepsTheOldText) {
  const std::string path = dir_.Write("new.sub", "old\r\n");
  fs::create_hard_link(path, dir_.path() / "other.sub");
  SaveLineList(OneLine("new"), path);
  EXPECT_EQ(dir_.Read("new.sub"), "new\r\n");
  EXPECT_EQ(dir_.Read("other.sub"), "old\r\n");
}

// A folder that refuses new files, as one without write permission does
// (which root never sees).
class NoNewFiles : public test::ScopedFaultInjector {
 public:
  int OnOpenUnnamed(const std::string&) override { return EACCES; }
};

TEST_F(Replacing, AFolderWhereNoFileMayBeMadeIsWrittenInPlace) {
  const std::string path = dir_.Write("new.sub", "an older, longer text\r\n");
  const ino_t before = InodeOf(path);
  {
    NoNewFiles faults;
    SaveLineList(OneLine("new"), path);
  }
  EXPECT_EQ(dir_.Read("new.sub"), "new\r\n");
  EXPECT_EQ(InodeOf(path), before);
}

TEST_F(Replacing, ADeviceIsWrittenInPlace) {
  SaveLineList(OneLine("gone"), "/dev/null");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A save that stops before its end, as a kill does: nothing of it is seen.
TEST_F(Replacing, AnUnfinishedSaveLeavesNoTrace) {
  const std::string path = dir_.Write("new.sub", "old\r\n");
  sys::Handle file = sys::CreateForSaving(path);
  ASSERT_EQ(sys::Write(file, "part", 4), 4u);
  EXPECT_EQ(dir_.Read("new.sub"), "old\r\n");
  EXPECT_EQ(test::FolderNames(dir_.path()), std::set<std::string>{"new.sub"});
  sys::CloseSaved(file);
  EXPECT_EQ(dir_.Read("new.sub"), "old\r\n");
  EXPECT_EQ(test::FolderNames(dir_.path()), std::set<std::string>{"new.sub"});
}

// The ways a new file can be the report's place, beside the report already
// there or not. With a malformed line the report would replace the new
// file: refused before anything is written.
struct ReportCase {
  const char* name;
  const char* how;  // "name", "link", "dangling link", "hard link"
};

class NewFileAsReport : public testing::TestWithParam<ReportCase> {
 protected:
  // Makes the new path as the case says and gives it.
  std::string MakeNewPath() {
    const std::string how = GetParam().how;
    if (how == "name") return dir_.Path("krel_err.txt");
    if (how != "dangling link") dir_.Write("krel_err.txt", "from an earlier run\r\n");
    if (how == "hard link")
      fs::create_hard_link(dir_.path() / "krel_err.txt", dir_.path() / "new.sub");
    else
      fs::create_symlink("krel_err.txt", dir_.path() / "new.sub");
    return dir_.Path("new.sub");
  }
  std::set<std::string> NamesBefore() {
    return std::string(GetParam().how) == "name" ? std::set<std::string>{"film.sub"}
                                                 : std::set<std::string>{"film.sub", "new.sub", "krel_err.txt"};
  }

  test::TempDir dir_;
};

TEST_P(NewFileAsReport, IsRefusedWhenLinesAreMalformed) {
  const std::string original = dir_.Write("film.sub", Bytes("{1}{1}25\r\nbad line\r\n{10}{20}a\r\n"));
  const std::string new_path = MakeNewPath();
  const std::string earlier = std::string(GetParam().how) == "dangling link" || std::string(GetParam().how) == "name"
                                  ? std::string()
                                  : dir_.Read("krel_err.txt");
  std::set<std::string> names = NamesBefore();
  if (std::string(GetParam().how) == "dangling link") names.erase("krel_err.txt");

  EXPECT_THROW_MSG(Generate(original, new_path, 10), EFCreateError, "Cannot create file " + new_path);
  EXPECT_THROW_MSG(ShiftFrames(original, new_path, 10, {}), EFCreateError, "Cannot create file " + new_path);
  EXPECT_EQ(test::FolderNames(dir_.path()), names);
  if (!earlier.empty()) {
    EXPECT_EQ(dir_.Read("krel_err.txt"), earlier);
  }
}

TEST_P(NewFileAsReport, IsWrittenWhenNoLineIsMalformed) {
  const std::string original = dir_.Write("film.sub", Bytes("{10}{20}a\r\n"));
  const std::string new_path = MakeNewPath();
  Outcome outcome = Generate(original, new_path, 10);
  EXPECT_EQ(outcome.refusal, Refusal::None);
  EXPECT_EQ(test::ReadFile(new_path), Bytes("{20}{30}a\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFileAsReport,
                         testing::Values(ReportCase{"ByName", "name"}, ReportCase{"BySymbolicLink", "link"},
                                         ReportCase{"ByDanglingLink", "dangling link"},
                                         ReportCase{"ByHardLink", "hard link"}),
                         [](const testing::TestParamInfo<ReportCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace krel
