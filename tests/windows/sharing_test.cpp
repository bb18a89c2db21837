// The sharing modes of the line reader and of saving, against other handles
// on the same file, as the system enforces them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "krel/failures.h"
#include "krel/integrity.h"
#include "krel/line_list.h"
#include "krel/line_reader.h"
#include "krel/platform.h"
#include "open_error.h"
#include "other_handle.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::OtherHandle;

// An other handle with all three share flags demands no exclusivity of its own, so any refusal it
// meets comes from the handle under test.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
const std::string kContent = "{1}{2}one\r\n{3}{4}two\r\n";

class WindowsSharing : public ::testing::Test {
 protected:
  // path_ uses dir_, which is declared first and so is built first; reordering these members would
  // read dir_ before it exists.
  WindowsSharing() : path_(dir_.Path("film.sub")) { test::WriteFile(path_, kContent); }
  test::TempDir dir_;
  std::string path_;
};

// Every holder must make the reader's open fail with code 32. Each OtherHandle closes at the end
// of its iteration, so holders never overlap. The check after the loop adds the thrown message.
TEST_F(WindowsSharing, OpenForReadingIsRefusedWithCode32WhileAnotherHandleMayWrite) {
  struct Holder {
    const char* name;
    DWORD access;
    DWORD share;
  } holders[] = {
      // Even a writer that shares everything: the reader itself denies writers.
      {"writer sharing all", GENERIC_WRITE, kShareAll},
      {"reader-writer sharing reads", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ},
      {"reader sharing nothing", GENERIC_READ, 0},
  };
  for (const Holder& h : holders) {
    SCOPED_TRACE(h.name);
    // Scoped to this iteration, so the next holder starts with the file free.
    OtherHandle other(path_, h.access, h.share);
    ASSERT_TRUE(other.ok()) << other.error();
    EXPECT_EQ(test::OpenErrorCode(path_), 32);
  }
  OtherHandle writer(path_, GENERIC_WRITE, kShareAll);
  EXPECT_THROW_MSG(LineReader reader(path_), EInOutError, "I/O error 32");
}

// Two LineReaders and a reading handle that shares reads can all be open at once. Each reader
// starts at the first line on its own.
TEST_F(WindowsSharing, ReadersShareTheFile) {
  OtherHandle other(path_, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(other.ok()) << other.error();
  LineReader first(path_);
  LineReader second(path_);
  EXPECT_EQ(first.ReadLine(), "{1}{2}one");
  EXPECT_EQ(second.ReadLine(), "{1}{2}one");
  first.Close();
  second.Close();
}

// While the reader is open, a writer that shares everything is refused with code 32. Replacing the
// file with MoveFileEx and deleting it also fail. After Close the content is unchanged.
TEST_F(WindowsSharing, AReaderKeepsOthersFromWritingReplacingOrDeletingTheFile) {
  LineReader reader(path_);
  OtherHandle writer(path_, GENERIC_WRITE, kShareAll);
  EXPECT_FALSE(writer.ok());
  EXPECT_EQ(writer.error(), 32u);
  std::string other = dir_.Path("other.sub");
  test::WriteFile(other, "x");
  EXPECT_FALSE(MoveFileExA(other.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(DeleteFileA(path_.c_str()));
  reader.Close();
  EXPECT_EQ(test::ReadFile(path_), kContent);
}

// The refused save must not disturb the open reader. It still yields the second line and then
// reaches its end, and the file keeps both lines.
TEST_F(WindowsSharing, SavingOverAFileThatAReaderHoldsFailsAndChangesNothing) {
  LineReader reader(path_);
  EXPECT_EQ(reader.ReadLine(), "{1}{2}one");
  LineList list;
  list.Append("new");
  EXPECT_THROW_MSG(SaveLineList(list, path_), EFCreateError, "Cannot create file " + path_);
  // Neither emptied on disk nor underneath the reader.
  EXPECT_EQ(reader.ReadLine(), "{3}{4}two");
  EXPECT_TRUE(reader.AtEnd());
  reader.Close();
  EXPECT_EQ(test::ReadFile(path_), kContent);
}

// Even a read-only handle that shares everything blocks saving, though the list is empty and
// nothing would be written.
TEST_F(WindowsSharing, SavingOverAFileThatAnyOtherHandleHoldsFails) {
  OtherHandle other(path_, GENERIC_READ, kShareAll);
  ASSERT_TRUE(other.ok()) << other.error();
  LineList list;
  EXPECT_THROW_MSG(SaveLineList(list, path_), EFCreateError, "Cannot create file " + path_);
  EXPECT_EQ(test::ReadFile(path_), kContent);
}

// The handle from CreateForSaving refuses both a LineReader and a reading handle that shares
// everything. Finishing it with nothing written leaves the file empty, so creating for saving
// emptied the old content.
TEST_F(WindowsSharing, AFileBeingSavedIsSharedWithNobody) {
  sys::Handle saved = sys::CreateForSaving(path_);
  EXPECT_THROW_MSG(LineReader reader(path_), EInOutError, "I/O error 32");
  OtherHandle other(path_, GENERIC_READ, kShareAll);
  EXPECT_EQ(other.error(), 32u);
  sys::FinishSaving(saved);
  EXPECT_EQ(test::ReadFile(path_), "");
}

// The new file dir_/new.sub puts the report at dir_/krel_err.txt, which is the original held open
// by the check's reader. The report create is refused and the earlier report keeps its bytes.
TEST_F(WindowsSharing, TheCheckCannotWriteItsReportOverTheOriginalFile) {
  // An earlier report checked as the original: all its lines are malformed,
  // and its own report path is the file being read.
  std::string report = dir_.Path("krel_err.txt");
  const std::string earlier = "Line 1: x\r\nLine 2: y\r\n";
  test::WriteFile(report, earlier);
  EXPECT_THROW_MSG(CheckIntegrity(report, dir_.Path("new.sub")), EFCreateError,
                   "Cannot create file " + report);
  EXPECT_EQ(test::ReadFile(report), earlier);
}

}  // namespace
}  // namespace krel
