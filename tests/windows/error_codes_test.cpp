// The system error codes of refused opens, and the create failures of saving,
// on paths the system refuses.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "krel/failures.h"
#include "krel/line_list.h"
#include "krel/line_reader.h"
#include "open_error.h"
#include "temp_dir.h"

namespace krel {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder; every path in this file is built inside it with
// dir_.Path, so the refused paths and the leftovers checked later belong to that test alone.
class WindowsErrorCodes : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

// Each case checks one path two ways: the raw code that OpenErrorCode gets from a refused
// LineReader open, and the message that the LineReader constructor throws for it. Codes 2, 3 and 5
// have worded messages, while 123 gets the generic "I/O error 123" form.
TEST_F(WindowsErrorCodes, RefusedOpensGiveTheSystemsCodes) {
  // Subs is made a real folder, so opening it as a file is refused with code 5 rather than not
  // found.
  fs::create_directory(dir_.path() / "Subs");
  struct Case {
    std::string path;
    int code;
    const char* message;
  } cases[] = {
      {dir_.Path("missing.sub"), 2, "File not found"},
      {dir_.Path("NoSuchFolder") + "\\film.sub", 3, "Invalid filename"},
      {dir_.Path("Subs"), 5, "File access denied"},
      // A code without a message of its own: ERROR_INVALID_NAME.
      {dir_.Path("bad<name.sub"), 123, "I/O error 123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(test::OpenErrorCode(c.path), c.code);
    EXPECT_THROW_MSG(LineReader reader(c.path), EInOutError, c.message);
  }
}

// Each path must throw EFCreateError naming the path. Afterwards NoSuchFolder must still be
// absent, so saving made no folders, and Subs must still be a folder, so it was not replaced by a
// file.
TEST_F(WindowsErrorCodes, RefusedCreatesChangeNothing) {
  fs::create_directory(dir_.path() / "Subs");
  LineList list;
  list.Append("a");
  for (const std::string& path : {dir_.Path("NoSuchFolder") + "\\new.sub", dir_.Path("Subs"),
                                  dir_.Path("bad<name.sub")}) {
    SCOPED_TRACE(path);
    EXPECT_THROW_MSG(SaveLineList(list, path), EFCreateError, "Cannot create file " + path);
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "NoSuchFolder"));
  EXPECT_TRUE(fs::is_directory(dir_.path() / "Subs"));
}

// Treats an ntdll.dll that exports wine_get_version as running under wine.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Opening the read-only file for reading must succeed, with code 0. Saving over it must be refused
// with the create message and leave its bytes as written.
TEST_F(WindowsErrorCodes, AReadOnlyFileCanBeReadButNotSavedOver) {
  std::string path = dir_.Path("film.sub");
  test::WriteFile(path, "{1}{2}x\r\n");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(test::OpenErrorCode(path), 0);
  LineList list;
  list.Append("a");
  bool refused = false;
  try {
    SaveLineList(list, path);
  } catch (const EFCreateError& e) {
    refused = true;
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
  }
  // Cleared before the skip or any later check, so TempDir can remove the folder whatever the
  // outcome.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // so the folder can go
  // wine keeps the attribute as missing write permission, which root has anyway.
  if (!refused && UnderWine()) GTEST_SKIP() << "wine let the save through, as it does for root";
  EXPECT_TRUE(refused);
  EXPECT_EQ(test::ReadFile(path), "{1}{2}x\r\n");
}

}  // namespace
}  // namespace krel
