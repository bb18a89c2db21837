// Paths in a double-byte code page (932, under a Japanese locale): a '\'
// that is the second byte of a character delimits nothing, in the path rules
// and in the commands that place their report by them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "krel/frame_shift.h"
#include "krel/integrity.h"
#include "krel/line_reader.h"
#include "krel/paths.h"
#include "bytes.h"
#include "temp_dir.h"

namespace krel {
namespace {

// Code page 932 characters whose second byte is 0x5C, and one whose second
// byte could also begin a character.
#define HYOU "\x95\x5C"
#define SO "\x83\x5C"
#define KA "\x83\x95"

class WindowsDoubleByte : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 932u) << "run this program under a Japanese locale (LC_ALL=ja_JP.UTF-8)";
  }
};

TEST_F(WindowsDoubleByte, ASecondByte5CIsNoDelimiter) {
  struct Case {
    const char* path;
    const char* folder;
    const char* file_name;
  } cases[] = {
      {"C:\\Subs\\" HYOU, "C:\\Subs\\", HYOU},
      {"C:\\" HYOU SO ".sub", "C:\\", HYOU SO ".sub"},
      {HYOU "\\film.sub", HYOU "\\", "film.sub"},
      {"C:" HYOU, "C:", HYOU},
      // 0x95 is the second byte of KA here, so the '\' after it delimits:
      // only a scan from the start can tell.
      {"C:\\" KA "\\film.sub", "C:\\" KA "\\", "film.sub"},
      // A lone first byte at the end, and a single-byte katakana.
      {"C:\\Subs\\\x95", "C:\\Subs\\", "\x95"},
      {"\xB1\\film.sub", "\xB1\\", "film.sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(FileNamePart(c.path), c.file_name);
  }
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string FirstLine(const std::string& path) {
  LineReader reader(path);
  std::string line(reader.ReadLine());
  reader.Close();
  return line;
}

class WindowsDoubleByteFiles : public WindowsDoubleByte {
 protected:
  void SetUp() override {
    WindowsDoubleByte::SetUp();
    if (HasFatalFailure()) return;
    root_ = dir_.path().string();
    folder_ = root_ + "\\" HYOU;
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << GetLastError();
    original_ = folder_ + "\\" HYOU ".sub";
    LineList lines;
    lines.Append("{1}{2}ok");
    lines.Append("bad");
    SaveLineList(lines, original_);
  }
  test::TempDir dir_;
  std::string root_, folder_, original_;
};

TEST_F(WindowsDoubleByteFiles, TheCheckPlacesItsReportByTheDoubleByteRule) {
  EXPECT_EQ(CheckIntegrity(original_, folder_ + "\\new.sub").message,
            "1 errors found\r\nCheck " + folder_ + "\\krel_err.txt for details");
  EXPECT_EQ(FirstLine(folder_ + "\\krel_err.txt"), "Line 2: bad");
  // Without a trailing delimiter the folder is a file name: the report goes
  // one level up, not to a file named HYOU "krel_err.txt" beside it.
  EXPECT_EQ(CheckIntegrity(original_, folder_).message,
            "1 errors found\r\nCheck " + root_ + "\\krel_err.txt for details");
  EXPECT_TRUE(Exists(root_ + "\\krel_err.txt"));
  EXPECT_FALSE(Exists(folder_ + "krel_err.txt"));
}

TEST_F(WindowsDoubleByteFiles, TheFileNameOfTheMessageKeepsItsSecondByte5C) {
  std::string clean = folder_ + "\\" SO ".sub";
  LineList lines;
  lines.Append("{1}{2}ok");
  SaveLineList(lines, clean);
  EXPECT_EQ(CheckIntegrity(clean, "").message, "No errors found in " SO ".sub");
}

TEST_F(WindowsDoubleByteFiles, GenerateWritesTheNewFileAndReportInTheDoubleByteFolder) {
  std::string new_path = folder_ + "\\" SO ".sub";
  Outcome outcome = Generate(original_, new_path, 10);
  EXPECT_EQ(outcome.message.substr(0, new_path.size() + 10), new_path + " generated");
  EXPECT_EQ(FirstLine(new_path), "{11}{12}ok");
  EXPECT_EQ(FirstLine(folder_ + "\\krel_err.txt"), "Line 2: bad");
}

}  // namespace
}  // namespace krel
