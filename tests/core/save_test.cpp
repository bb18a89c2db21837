// Saving line lists: the exact bytes written, and the create failure that
// leaves the disk as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "krel/failures.h"
#include "krel/line_list.h"
#include "krel/line_reader.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

// Appends each string as one line, in order, so a row's lines become the list that is saved; the
// strings carry no line end, and the CR LF in the expected bytes comes from saving.
LineList ListOf(const std::vector<std::string>& lines) {
  LineList list;
  for (const std::string& line : lines) list.Append(line);
  return list;
}

// One row of the save table: name becomes the test's name suffix, lines are appended through
// ListOf, and bytes is the whole file the save must leave behind.
struct SaveCase {
  const char* name;
  std::vector<std::string> lines;
  std::string bytes;
};

// Each test gets its own temporary folder through dir_, so no file from one row is seen by
// another.
class Saving : public testing::TestWithParam<SaveCase> {
 protected:
  test::TempDir dir_;
};

TEST_P(Saving, WritesEachLineWithCrLf) {
  const SaveCase& c = GetParam();
  std::string path = dir_.Path("saved.txt");
  // The path does not exist yet, so this checks what a fresh file holds: each line followed by CR
  // LF, and an empty list gives an empty file.
  SaveLineList(ListOf(c.lines), path);
  EXPECT_EQ(test::ReadFile(path), c.bytes);
}

TEST_P(Saving, ReplacesAnOlderLongerFileWhole) {
  const SaveCase& c = GetParam();
  std::string path = dir_.Path("saved.txt");
  // The older file is 5007 bytes (5000 'o' plus "\r\nold\r\n"), longer than any row's bytes, so a
  // save that wrote over the start without cutting the rest would leave a tail that the comparison
  // catches.
  test::WriteFile(path, std::string(5000, 'o') + "\r\nold\r\n");
  SaveLineList(ListOf(c.lines), path);
  EXPECT_EQ(test::ReadFile(path), c.bytes);
}

// Rows with embedded NUL or high bytes are built with Bytes, and the expected bytes show those
// values written unchanged; Duplicates checks that two equal lines are both written.
INSTANTIATE_TEST_SUITE_P(
    Cases, Saving,
    testing::Values(SaveCase{"ThreeLines", {"a", "", "b"}, Bytes("\x61\x0D\x0A\x0D\x0A\x62\x0D\x0A")},
                    SaveCase{"EmptyList", {}, ""},
                    SaveCase{"OneEmptyLine", {""}, Bytes("\r\n")},
                    SaveCase{"NulCtrlZAndHighBytes",
                             {Bytes("a\0b"), Bytes("\x1A"), Bytes("\x80\xE9\xFF")},
                             Bytes("a\0b\r\n\x1A\r\n\x80\xE9\xFF\r\n")},
                    SaveCase{"Duplicates", {"{1}{2}x", "{1}{2}x"}, Bytes("{1}{2}x\r\n{1}{2}x\r\n")}),
    [](const testing::TestParamInfo<SaveCase>& row) { return std::string(row.param.name); });

// The list's own text and its count, through growth well
// past its first block of memory.
TEST(LineListGrowth, KeepsEveryLineInOrder) {
  LineList list;
  std::string text;
  constexpr std::size_t kLines = 50000;
  for (std::size_t i = 0; i < kLines; ++i) {
    // Line i is i % 97 copies of one letter cycling through A to Z; for i = 100 that is 3 copies
    // of 'W', and every 97th line is empty.
    std::string line(i % 97, static_cast<char>('A' + i % 26));
    list.Append(line);
    text += line + "\r\n";
  }
  EXPECT_EQ(list.Count(), kLines);
  // EXPECT_TRUE on == avoids printing two multi-megabyte strings when they differ.
  EXPECT_TRUE(list.Text() == text);

  // The moved-to list must report the same count and text as the source did.
  LineList moved(std::move(list));
  EXPECT_EQ(moved.Count(), kLines);
  EXPECT_TRUE(moved.Text() == text);
}

TEST(LineListGrowth, LinesWrittenInPlace) {
  LineList list;
  list.Append({"Line ", "7", ": ", "x"});
  // Ten bytes are asked for but only one is written and one committed, and the text shows just
  // "y", so the committed length, not the requested one, sets the line.
  char* out = list.BeginLine(10);
  out[0] = 'y';
  list.CommitLine(1);
  EXPECT_EQ(list.Text(), "Line 7: x\r\ny\r\n");
  EXPECT_EQ(list.Count(), 2u);
}

class SaveRefused : public testing::Test {
 protected:
  test::TempDir dir_;
  // Every refusal test tries to save this one-line list.
  LineList list_ = ListOf({"new"});
};

TEST_F(SaveRefused, MissingFolderCreatesNothing) {
  // The folder "gone" is never made, so creating the file fails; the save must not make the folder
  // either.
  std::string path = (dir_.path() / "gone" / "saved.txt").string();
  EXPECT_THROW_MSG(SaveLineList(list_, path), EFCreateError, "Cannot create file " + path);
  EXPECT_FALSE(fs::exists(dir_.path() / "gone"));
}

TEST_F(SaveRefused, PathAsGivenWhenRelative) {
  test::CurrentDirScope cwd(dir_.path());
  // With the current folder set to the temporary one, the message repeats the relative path
  // exactly as passed.
  EXPECT_THROW_MSG(SaveLineList(list_, "gone/saved.txt"), EFCreateError, "Cannot create file gone/saved.txt");
}

TEST_F(SaveRefused, FolderStaysAFolder) {
  std::string path = dir_.Path("folder");
  fs::create_directory(path);
  test::WriteFile(dir_.path() / "folder" / "inside.txt", "kept");
  // The target is a folder holding a file; the save is refused and both the folder and its file
  // stay as they were.
  EXPECT_THROW_MSG(SaveLineList(list_, path), EFCreateError, "Cannot create file " + path);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(test::ReadFile(dir_.path() / "folder" / "inside.txt"), "kept");
}

// The original file stays whole while a line reader of this very process holds it.
TEST_F(SaveRefused, FileThatALineReaderHolds) {
  std::string path = dir_.Path("original.sub");
  const std::string original = Bytes("{1}{2}x\r\nold\r\n");
  test::WriteFile(path, original);
  // The reader is opened before the save and stays open across the refused save below.
  LineReader reader(path);
  EXPECT_THROW_MSG(SaveLineList(list_, path), EFCreateError, "Cannot create file " + path);
  EXPECT_EQ(test::ReadFile(path), original);
  // The reader still reads what was there.
  EXPECT_EQ(reader.ReadLine(), "{1}{2}x");
  reader.Close();
  SaveLineList(list_, path);  // once it is closed, saving works
  EXPECT_EQ(test::ReadFile(path), "new\r\n");
}

}  // namespace
}  // namespace krel
