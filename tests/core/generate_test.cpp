// Generate on real files: the refusals, the new file and the report byte for
// byte, the messages, and what stays on disk on each way out.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "krel/failures.h"
#include "krel/frame_shift.h"
#include "krel/line_list.h"
#include "krel/platform.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

class GenerateFiles : public testing::Test {
 protected:
  std::string Message(const std::string& original, const std::string& new_path, std::int32_t offset) {
    Outcome outcome = Generate(original, new_path, offset);
    EXPECT_FALSE(outcome.refused());
    return outcome.message;
  }
  std::string WithErrors(const std::string& new_path, int count) const {
    return new_path + " generated (" + std::to_string(count) + " errors found)\r\nCheck " +
           dir_.Path("krel_err.txt") + " for details.\r\nPlease correct the errors and then try again.";
  }

  test::TempDir dir_;
};

TEST_F(GenerateFiles, RefusalsInTheirOrderTouchNothing) {
  struct {
    const char* name;
    bool original, new_path;
    std::int32_t offset;
    Refusal refusal;
  } const cases[] = {
      {"AllMissing", false, false, 0, Refusal::EmptyOriginalPath},
      {"OriginalEmpty", false, true, 25, Refusal::EmptyOriginalPath},
      {"NewEmptyOffsetZero", true, false, 0, Refusal::EmptyNewPath},
      {"NewEmpty", true, false, 25, Refusal::EmptyNewPath},
      {"OffsetZero", true, true, 0, Refusal::ZeroOffset},
  };
  // The original does not exist: opening it would fail, so a refusal proves nothing was opened.
  test::CurrentDirScope cwd(dir_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = Generate(c.original ? dir_.Path("missing.sub") : "", c.new_path ? dir_.Path("new.sub") : "",
                               c.offset);
    EXPECT_EQ(outcome.refusal, c.refusal);
    EXPECT_EQ(outcome.message, "");
    EXPECT_TRUE(fs::is_empty(dir_.path()));
  }
}

TEST_F(GenerateFiles, ShiftsWellFormedLinesAndReportsTheOthers) {
  std::string original = dir_.Write("film.sub", Bytes("{100}{200}Hello|World\r\n{0010}{20}x\n\r\n"
                                                 "{1a}{2}x\r\n{10}{20\r\n{1234"));
  std::string new_path = dir_.Path("new.sub");
  EXPECT_EQ(Message(original, new_path, 25), WithErrors(new_path, 2));
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{125}{225}Hello|World\r\n{35}{45}x\r\n{35}{24}20\r\n{24}{24}1234\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), Bytes("Line 3: \r\nLine 4: {1a}{2}x\r\n"));
}

TEST_F(GenerateFiles, NegativeOffsetWithoutErrors) {
  std::string original = dir_.Write("film.sub", Bytes("{100}{200}Hello|World\r\n{00000000000123}{5}y\r\n"));
  dir_.Write("krel_err.txt", "from an earlier run\r\n");
  std::string new_path = dir_.Path("new.sub");
  EXPECT_EQ(Message(original, new_path, -150), new_path + " generated");
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{-50}{50}Hello|World\r\n{-27}{-145}y\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), "from an earlier run\r\n");  // a run without errors leaves it
}

TEST_F(GenerateFiles, OneErrorIsCountedInThePlural) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}a\r\nbad\r\n"));
  std::string new_path = dir_.Path("new.sub");
  EXPECT_EQ(Message(original, new_path, 1), WithErrors(new_path, 1));
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{2}{3}a\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), Bytes("Line 2: bad\r\n"));
}

TEST_F(GenerateFiles, EveryLineMalformedGivesAnEmptyNewFile) {
  std::string original = dir_.Write("film.sub", Bytes("a\r\n\r\n{1}x{2}\r\n"));
  std::string new_path = dir_.Write("new.sub", "an older, longer new file\r\n");
  EXPECT_EQ(Message(original, new_path, 5), WithErrors(new_path, 3));
  EXPECT_EQ(dir_.Read("new.sub"), "");
  EXPECT_EQ(dir_.Read("krel_err.txt"), Bytes("Line 1: a\r\nLine 2: \r\nLine 3: {1}x{2}\r\n"));
}

TEST_F(GenerateFiles, EmptyOriginalGivesAnEmptyNewFileAndNoReport) {
  std::string original = dir_.Write("empty.sub", "");
  std::string new_path = dir_.Path("new.sub");
  EXPECT_EQ(Message(original, new_path, 5), new_path + " generated");
  EXPECT_TRUE(dir_.Exists("new.sub"));
  EXPECT_EQ(dir_.Read("new.sub"), "");
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
}

// Lines that grow fivefold outgrow any buffer sized from the original.
TEST_F(GenerateFiles, LinesThatGrowAndLinesOfAnyLength) {
  std::string content, expected;
  for (int i = 0; i < 100000; ++i) {
    content += "{}{}x\r\n";
    expected += "{-2147483647}{-2147483647}x\r\n";
  }
  const std::string text(1 << 20, 'T');
  content += "{1}{2}" + text;
  expected += "{-2147483645}{-2147483644}" + text + "\r\n";
  std::string original = dir_.Write("film.sub", content);
  Message(original, dir_.Path("new.sub"), -2147483646);
  EXPECT_TRUE(dir_.Read("new.sub") == expected);
}

TEST_F(GenerateFiles, MissingOriginalWritesNothing) {
  EXPECT_THROW_MSG(Generate(dir_.Path("missing.sub"), dir_.Path("new.sub"), 5), EInOutError, "File not found");
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(GenerateFiles, NewPathNamingTheOriginalChangesNothing) {
  const std::string bytes = Bytes("{1}{2}a\r\nbad\r\n");
  std::string original = dir_.Write("film.sub", bytes);
  EXPECT_THROW_MSG(Generate(original, original, 5), EFCreateError, "Cannot create file " + original);
  EXPECT_EQ(dir_.Read("film.sub"), bytes);
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
  // The reader was released on the way out: the original can be saved over now.
  SaveLineList(LineList(), original);
  EXPECT_EQ(dir_.Read("film.sub"), "");
}

TEST_F(GenerateFiles, NewFileNamedLikeTheReportIsReplacedByIt) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}a\r\nbad\r\n"));
  std::string new_path = dir_.Path("krel_err.txt");
  EXPECT_EQ(Message(original, new_path, 1), WithErrors(new_path, 1));
  EXPECT_EQ(dir_.Read("krel_err.txt"), Bytes("Line 2: bad\r\n"));
}

TEST_F(GenerateFiles, NewFileNamedLikeTheReportStaysWithoutErrors) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}a\r\n"));
  std::string new_path = dir_.Path("krel_err.txt");
  EXPECT_EQ(Message(original, new_path, 1), new_path + " generated");
  EXPECT_EQ(dir_.Read("krel_err.txt"), Bytes("{2}{3}a\r\n"));
}

// An earlier report shifted as the original: the new file is written, then
// the report cannot replace the file that is being read.
TEST_F(GenerateFiles, OriginalNamedLikeTheReportInTheNewFolder) {
  const std::string bytes = Bytes("{1}{2}a\r\nLine 4: bad\r\n");
  std::string original = dir_.Write("krel_err.txt", bytes);
  EXPECT_THROW_MSG(Generate(original, dir_.Path("new.sub"), 1), EFCreateError,
                   "Cannot create file " + dir_.Path("krel_err.txt"));
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{2}{3}a\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), bytes);
}

TEST_F(GenerateFiles, NewFileThatCannotBeCreatedWritesNoReport) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}a\r\nbad\r\n"));
  fs::create_directory(dir_.path() / "folder");
  std::string new_path = dir_.Path("folder");
  EXPECT_THROW_MSG(Generate(original, new_path, 1), EFCreateError, "Cannot create file " + new_path);
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
  EXPECT_TRUE(fs::is_empty(dir_.path() / "folder"));
}

TEST_F(GenerateFiles, NewFileInAFolderThatIsGone) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}a\r\nbad\r\n"));
  std::string new_path = (dir_.path() / "gone" / "new.sub").string();
  EXPECT_THROW_MSG(Generate(original, new_path, 1), EFCreateError, "Cannot create file " + new_path);
  EXPECT_FALSE(dir_.Exists("gone"));
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
}

// Stores what a script allows: each write may store at most `per_write`
// bytes, and nothing from the `dead_write`-th write of the `dead_file`-th
// saved file on.
class ShortWrites : public sys::FaultInjector {
 public:
  ShortWrites(std::size_t per_write, int dead_file, int dead_write)
      : per_write_(per_write), dead_file_(dead_file), dead_write_(dead_write) {
    sys::SetFaultInjector(this);
  }
  ~ShortWrites() override { sys::SetFaultInjector(nullptr); }
  ShortWrites(const ShortWrites&) = delete;
  ShortWrites& operator=(const ShortWrites&) = delete;

  bool OnCreateForSaving(const std::string&) override {
    ++files_;
    writes_ = 0;
    return true;
  }
  std::size_t OnWrite(sys::Handle, std::size_t size) override {
    ++writes_;
    if (files_ == dead_file_ && writes_ >= dead_write_) return 0;
    return size < per_write_ ? size : per_write_;
  }

 private:
  std::size_t per_write_;
  int dead_file_, dead_write_;
  int files_ = 0, writes_ = 0;
};

TEST_F(GenerateFiles, ShortWriteOfTheNewFileKeepsWhatWasStored) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}abcdefghij\r\nbad\r\n"));
  ShortWrites faults(6, 1, 2);  // 6 bytes stored, then nothing
  EXPECT_THROW_MSG(Generate(original, dir_.Path("new.sub"), 1), EWriteError, "Stream write error");
  EXPECT_EQ(dir_.Read("new.sub"), "{2}{3}");
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
}

TEST_F(GenerateFiles, ShortWriteOfTheReportKeepsTheNewFile) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}a\r\nbad\r\n"));
  ShortWrites faults(4, 2, 2);
  EXPECT_THROW_MSG(Generate(original, dir_.Path("new.sub"), 1), EWriteError, "Stream write error");
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{2}{3}a\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), "Line");
}

// Writes that store only part of the text each time, but keep making
// progress, still save the whole text.
TEST_F(GenerateFiles, PartialWritesThatMakeProgressSaveEverything) {
  std::string original = dir_.Write("film.sub", Bytes("{1}{2}abcdefghij\r\nbad\r\n"));
  std::string new_path = dir_.Path("new.sub");
  ShortWrites faults(3, 0, 0);
  EXPECT_EQ(Message(original, new_path, 1), WithErrors(new_path, 1));
  EXPECT_EQ(dir_.Read("new.sub"), Bytes("{2}{3}abcdefghij\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), Bytes("Line 2: bad\r\n"));
}

}  // namespace
}  // namespace krel
