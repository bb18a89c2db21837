// Saving where the file system answers every lock request with an error, as
// an NFS mount without a lock daemon does: the save goes on unlocked, but it
// still never empties a file that this process is reading.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "expect_throw_msg.h"
#include "folder_names.h"
#include "krel/failures.h"
#include "krel/frame_shift.h"
#include "krel/integrity.h"
#include "krel/line_list.h"
#include "krel/platform.h"
#include "scoped_fault_injector.h"
#include "temp_dir.h"

namespace krel {
namespace {

namespace fs = std::filesystem;

// Answers every lock request with one error, while it lives.
class NoLocks : public test::ScopedFaultInjector {
 public:
  explicit NoLocks(int error) : error_(error) {}

  int OnLock(sys::Handle) override {
    ++asked;
    return error_;
  }
  int asked = 0;

 private:
  int error_;
};

// Three lines, the second malformed, and what the commands make of them.
constexpr char kOriginal[] = "{1}{2}a\r\nbad line\r\n{3}{4}b\r\n";
constexpr char kShifted[] = "{6}{7}a\r\n{8}{9}b\r\n";

struct SameFile {
  const char* name;
  int lock_error;
  bool generate;          // else check
  const char* original;   // names in the folder
  const char* new_name;
  const char* refused;    // the path the create failure names
  bool new_file_written;  // the new file is made before the report is refused
};

class SameFileWithoutLocks : public testing::TestWithParam<SameFile> {};

TEST_P(SameFileWithoutLocks, IsRefusedAndKeepsEveryByte) {
  const SameFile& c = GetParam();
  test::TempDir dir;
  const std::string film = dir.Write("film.sub", kOriginal);
  dir.Write("krel_err.txt", kOriginal);  // a report that is read as an original
  fs::create_symlink("film.sub", dir.path() / "link.sub");
  fs::create_hard_link(film, dir.path() / "hard.sub");
  const std::string original = dir.Path(c.original);
  const std::string new_path = dir.Path(c.new_name);

  NoLocks locks(c.lock_error);
  const std::string message = "Cannot create file " + dir.Path(c.refused);
  if (c.generate) {
    EXPECT_THROW_MSG(Generate(original, new_path, 5), EFCreateError, message);
  } else {
    EXPECT_THROW_MSG(CheckIntegrity(original, new_path), EFCreateError, message);
  }
  EXPECT_GT(locks.asked, 0) << "the locks were never asked for";

  std::set<std::string> names{"film.sub", "hard.sub", "krel_err.txt", "link.sub"};
  if (c.new_file_written) names.insert(c.new_name);
  EXPECT_EQ(test::FolderNames(dir.path()), names);
  EXPECT_EQ(dir.Read("film.sub"), kOriginal);
  EXPECT_EQ(dir.Read("krel_err.txt"), kOriginal);
  if (c.new_file_written) {
    EXPECT_EQ(dir.Read(c.new_name), kShifted);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SameFileWithoutLocks,
    testing::Values(
        SameFile{"GenerateOverItself", ENOLCK, true, "film.sub", "film.sub", "film.sub", false},
        SameFile{"GenerateThroughASymlink", ENOLCK, true, "film.sub", "link.sub", "link.sub", false},
        SameFile{"GenerateThroughAHardLink", EOPNOTSUPP, true, "film.sub", "hard.sub", "hard.sub", false},
        SameFile{"GenerateFromTheSymlink", EINVAL, true, "link.sub", "film.sub", "film.sub", false},
        SameFile{"CheckOfTheReportItself", ENOLCK, false, "krel_err.txt", "new.sub", "krel_err.txt", false},
        SameFile{"GenerateFromTheReport", EINVAL, true, "krel_err.txt", "new.sub", "krel_err.txt", true}),
    [](const testing::TestParamInfo<SameFile>& row) { return std::string(row.param.name); });

// Without locks, saves go on as before: over an older file, and over the
// original once its reader has let it go.
TEST(SavingWithoutLocks, WorksUnlockedOnceNothingReadsTheFile) {
  test::TempDir dir;
  const std::string film = dir.Write("film.sub", kOriginal);
  dir.Write("new.sub", "an older, longer new file\r\n");
  NoLocks locks(ENOLCK);
  EXPECT_EQ(Generate(film, dir.Path("new.sub"), 5).message,
            dir.Path("new.sub") + " generated (1 errors found)\r\nCheck " + dir.Path("krel_err.txt") +
                " for details.\r\nPlease correct the errors and then try again.");
  EXPECT_EQ(dir.Read("new.sub"), kShifted);
  EXPECT_EQ(dir.Read("krel_err.txt"), "Line 2: bad line\r\n");

  EXPECT_THROW(Generate(film, film, 5), EFCreateError);
  LineList list;
  list.Append("saved over");
  SaveLineList(list, film);  // the command has closed its reader
  EXPECT_EQ(dir.Read("film.sub"), "saved over\r\n");
}

}  // namespace
}  // namespace krel
