// The line reader: how bytes become lines, through every block size, and the
// failures of opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "krel/failures.h"
#include "krel/line_reader.h"
#include "krel/system_codes.h"
#include "krel/platform.h"
#include "scoped_fault_injector.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace krel {
namespace {

using test::Bytes;
using Lines = std::vector<std::string>;

// The pattern that both commands use: while not at end, read a line.
Lines ReadAll(const std::string& path, std::size_t block_size) {
  LineReader reader(path, block_size);
  Lines lines;
  while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
  reader.Close();
  return lines;
}

// Block sizes around the 128-byte pieces, a tiny one and the default, so
// that a boundary bug cannot hide.
const std::size_t kBlockSizes[] = {1, 7, 127, 128, 129, 1000, LineReader::kDefaultBlockSize};

struct ReadCase {
  const char* name;
  std::string content;
  Lines lines;
};

std::string X(std::size_t n) { return std::string(n, 'x'); }

std::vector<ReadCase> ReadCases() {
  return {
      {"Empty", "", {}},
      {"NoLineEnd", "abc", {"abc"}},
      {"CrLf", Bytes("abc\r\n"), {"abc"}},
      {"Lf", Bytes("abc\n"), {"abc"}},
      {"CrLfTwice", Bytes("abc\r\n\r\n"), {"abc", ""}},
      {"OnlyCrLf", Bytes("\r\n"), {""}},
      {"TwoLf", Bytes("\n\n"), {"", ""}},
      {"LoneCrInLine", Bytes("a\rb\r\n"), {"ab"}},
      {"CrBeforeCrLf", Bytes("a\r\r\n"), {"a"}},
      {"CrOnlyLineEnds", Bytes("a\rb\rc\r"), {"abc"}},
      {"CrAtEndOfFile", Bytes("abc\r"), {"abc"}},
      {"LfThenCr", Bytes("a\n\r"), {"a", ""}},
      {"CtrlZInsideLine", Bytes("ab\x1A" "cd\r\nef\r\n"), {Bytes("ab\x1A" "cd"), "ef"}},
      {"CtrlZAtLineStart", Bytes("ab\r\n\x1A" "cd\r\n"), {"ab"}},
      {"CtrlZLast", Bytes("ab\r\n\x1A"), {"ab"}},
      {"CtrlZFirst", Bytes("\x1A" "ab\r\n"), {}},
      {"CtrlZEndsLastLine", Bytes("ab\x1A"), {Bytes("ab\x1A")}},
      {"CtrlZAfterLoneCr", Bytes("a\n\r\x1A" "b\n"), {"a", Bytes("\x1A" "b")}},
      {"CtrlZAtOffset128", X(128) + Bytes("\x1Ayy\r\nzz\r\n"), {X(128)}},
      {"CtrlZAtOffset129", X(129) + Bytes("\x1Ayy\r\nzz\r\n"), {X(129) + Bytes("\x1Ayy"), "zz"}},
      {"CtrlZAtOffset128AfterCr", X(126) + Bytes("\n\r\x1A"), {X(126), ""}},
      {"CtrlZAtOffset128InSecondLine", X(99) + "\n" + std::string(28, 'y') + Bytes("\x1Atail\n"),
       {X(99), std::string(28, 'y')}},
      {"CtrlZAtOffset256NotAt200", X(200) + Bytes("\x1A") + X(55) + Bytes("\x1Arest\n"),
       {X(200) + Bytes("\x1A") + X(55)}},
      {"CtrlZAtOffset128AfterDroppedCr", X(127) + Bytes("\r\x1A" "b\n"), {X(127)}},
      {"Nul", Bytes("a\0b\r\n"), {Bytes("a\0b")}},
      {"ByteOrderMarkKept", Bytes("\xEF\xBB\xBF{1}{2}x\r\n"), {Bytes("\xEF\xBB\xBF{1}{2}x")}},
      {"HighBytes", Bytes("\x80\xE9\xFF\r\n"), {Bytes("\x80\xE9\xFF")}},
      {"Lines255And256And1000", X(255) + "\r\n" + X(256) + "\r\n" + X(1000) + "\r\n",
       {X(255), X(256), X(1000)}},
      {"CrLfAcrossPieces", X(127) + Bytes("\r\ny"), {X(127), "y"}},
      {"LoneCrAtOffset127", X(127) + Bytes("\rz\n"), {X(127) + "z"}},
      {"Exactly128NoLineEnd", X(128), {X(128)}},
      // The scan looks at 64 bytes at a time: what lies across those pieces.
      {"CrLfAcrossScanPieces", X(63) + Bytes("\r\ny\n"), {X(63), "y"}},
      {"LoneCrAtEndOfScanPiece", X(63) + Bytes("\rz\n"), {X(63) + "z"}},
      {"CtrlZAtLineStartAtOffset64", X(63) + Bytes("\n\x1A" "b\n"), {X(63)}},
      {"CtrlZAtOffset64Kept", X(64) + Bytes("\x1A" "b\n"), {X(64) + Bytes("\x1A" "b")}},
      {"LoneCrThenManyPieces", Bytes("a\rb\n") + X(70) + "\n" + X(130) + Bytes("\r\n") + X(10),
       {"ab", X(70), X(130), X(10)}},
      {"LoneCrsThenCtrlZAtOffset128", Bytes("\r\r") + X(100) + Bytes("\n\r") + X(24) + Bytes("\x1A" "b\n"),
       {X(100), X(24)}},
      {"OnlyLoneCrs", std::string(300, '\r'), {""}},
  };
}

class LineReading : public testing::TestWithParam<std::tuple<ReadCase, std::size_t>> {
 protected:
  test::TempDir dir_;
};

TEST_P(LineReading, DeliversTheLines) {
  const auto& [c, block_size] = GetParam();
  std::string path = dir_.Path("original.sub");
  test::WriteFile(path, c.content);
  EXPECT_EQ(ReadAll(path, block_size), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineReading, testing::Combine(testing::ValuesIn(ReadCases()), testing::ValuesIn(kBlockSizes)),
    [](const testing::TestParamInfo<LineReading::ParamType>& row) {
      return std::string(std::get<0>(row.param).name) + "_Block" + std::to_string(std::get<1>(row.param));
    });

// Many lines of many lengths, mixing both line ends, read through every block
// size: each must give the same lines.
TEST(LineReaderBlocks, ManyLinesSpanningBlocks) {
  test::TempDir dir;
  Lines expected;
  std::string content;
  for (int i = 0; i < 3000; ++i) {
    std::string line(static_cast<std::size_t>(i * 7 % 301), static_cast<char>('a' + i % 26));
    content += line + (i % 3 == 0 ? "\n" : "\r\n");
    expected.push_back(std::move(line));
  }
  std::string path = dir.Path("many.sub");
  test::WriteFile(path, content);
  for (std::size_t block_size : kBlockSizes) EXPECT_EQ(ReadAll(path, block_size), expected) << block_size;
}

// A line of several megabytes, longer than any buffer, with every byte value
// but the line ends and Ctrl-Z, comes whole.
TEST(LineReaderBlocks, LineOfSeveralMegabytes) {
  test::TempDir dir;
  std::string big(3 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) {
    char c = static_cast<char>(i % 251);
    big[i] = c == '\n' || c == '\r' || c == '\x1A' ? 'x' : c;
  }
  std::string path = dir.Path("big.sub");
  test::WriteFile(path, big + "\r\nlast");
  for (std::size_t block_size : {std::size_t{1000}, LineReader::kDefaultBlockSize}) {
    Lines lines = ReadAll(path, block_size);
    ASSERT_EQ(lines.size(), 2u) << block_size;
    EXPECT_TRUE(lines[0] == big) << block_size << ": the long line differs, size " << lines[0].size();
    EXPECT_EQ(lines[1], "last");
  }
}

// Under a limit, a line of exactly the limit comes whole, whatever its line
// end and however the blocks cut it; one byte more refuses that line by its
// number, before the lines after it are read.
TEST(LineReaderLimit, RefusesTheFirstLineLongerThanTheLimitByItsNumber) {
  test::TempDir dir;
  constexpr std::size_t kLimit = 300;
  struct {
    const char* name;
    std::string content;
    std::size_t lines_read;  // before the refusal, or all of them
    std::int64_t refused;    // the line refused, 0 for none
  } const cases[] = {
      {"AtTheLimitWithEveryEnd", X(kLimit) + "\n" + X(kLimit) + Bytes("\r\n") + X(kLimit), 3, 0},
      {"LoneCrsAreNotCounted", X(kLimit) + Bytes("\r\r\n") + X(kLimit - 1) + Bytes("\rx\n"), 2, 0},
      {"OneByteMoreInTheMiddle", X(10) + "\n" + X(kLimit + 1) + "\n" + X(10) + "\n", 1, 2},
      {"OneByteMoreWithCrLf", X(10) + Bytes("\r\n") + X(kLimit + 1) + Bytes("\r\n"), 1, 2},
      {"TheLastLineWithoutEnd", "a\nb\n" + X(kLimit + 1), 2, 3},
      {"AnEndlessFirstLine", X(20 * kLimit), 0, 1},
      {"ManyShortLinesThenALongOne", [] {
         std::string text;
         for (int i = 0; i < 500; ++i) text += "line\n";
         return text + X(kLimit + 1) + "\n";
       }(), 500, 501},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write(c.name, c.content);
    for (std::size_t block_size : kBlockSizes) {
      SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(block_size));
      LineReader reader(path, block_size);
      reader.LimitLines(kLimit);
      std::size_t read = 0;
      try {
        while (!reader.AtEnd()) {
          EXPECT_LE(reader.ReadLine().size(), kLimit);
          ++read;
        }
        EXPECT_EQ(c.refused, 0) << "nothing refused";
      } catch (const ELineTooLong& refused) {
        EXPECT_EQ(refused.line(), c.refused);
        EXPECT_EQ(std::string(refused.what()),
                  "line " + std::to_string(c.refused) + " is longer than the 300 bytes a line may hold");
      }
      // A line is refused as soon as its bytes pass the limit: one block later at most.
      if (c.refused != 0) {
        EXPECT_LE(read, c.lines_read);
      } else {
        EXPECT_EQ(read, c.lines_read);
      }
    }
  }
}

// An endless line is refused having read about the limit and a block, not
// the stream (here the first 64 MiB of one).
TEST(LineReaderLimit, AnEndlessLineCostsTheLimitAndABlock) {
#ifdef _WIN32
  GTEST_SKIP() << "no /dev/zero";
#else
  LineReader reader("/dev/zero");
  reader.LimitLines(kLongestLine);
  EXPECT_THROW_MSG(reader.ReadLine(), ELineTooLong, "line 1 is longer than the 1048576 bytes a line may hold");
  EXPECT_LE(reader.BytesRead(), kLongestLine + 2 * LineReader::kDefaultBlockSize);
#endif
}

// Peek shows the first bytes as they are, CRs and a Ctrl-Z included, and
// the lines are then those of a reader that never peeked.
TEST(LineReaderPeek, ShowsTheFirstBytesAndLosesNone) {
  test::TempDir dir;
  for (const ReadCase& c : ReadCases()) {
    // One name for all: a case's own may be a device on Windows ("Nul").
    const std::string path = dir.Write("peeked.sub", c.content);
    for (std::size_t block_size : kBlockSizes) {
      for (std::size_t peeked : {std::size_t{1}, std::size_t{100}, std::size_t{100000}}) {
        SCOPED_TRACE(std::string(c.name) + ", block size " + std::to_string(block_size) + ", peek " +
                     std::to_string(peeked));
        LineReader reader(path, block_size);
        const std::size_t shown = std::min(peeked, c.content.size());
        EXPECT_EQ(reader.Peek(peeked), std::string_view(c.content).substr(0, shown));
        Lines lines;
        while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(reader.Peek(peeked), "") << "only before the first line";
      }
    }
  }
}

TEST(LineReaderCalls, AtEndOnlyLooksAhead) {
  test::TempDir dir;
  std::string path = dir.Path("two.sub");
  test::WriteFile(path, Bytes("one\r\ntwo\r\n"));
  LineReader reader(path, 7);
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "one");
  EXPECT_EQ(reader.ReadLine(), "two");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "");
  EXPECT_EQ(reader.FileSize(), 10u);
  reader.Close();
  reader.Close();  // a second close does nothing
}

// A file that ends before the size it had when it was opened was cut by
// another program while it was read: a read failure, never a short last line.
class EndsEarly : public test::ScopedFaultInjector {
 public:
  explicit EndsEarly(int from_read) : from_read_(from_read) {}
  int OnRead(sys::Handle, std::size_t& size) override {
    if (++reads_ >= from_read_) size = 0;  // a read of nothing: the end of the file
    return 0;
  }

 private:
  int from_read_;
  int reads_ = 0;
};

void ExpectCutShort(LineReader& reader) {
  EXPECT_IO_ERROR(while (!reader.AtEnd()) reader.ReadLine(), code::kHandleEof, "I/O error 38");
}

TEST(LineReaderFileChanges, EndBeforeTheSizeAtOpeningIsAReadFailure) {
  test::TempDir dir;
  const std::string path = dir.Write("film.sub", Bytes("{1}{2}one\r\n{3}{4}two\r\n{5}{6}three\r\n"));
  for (int from_read : {1, 2, 4}) {
    EndsEarly ends(from_read);
    LineReader reader(path, 7);
    ExpectCutShort(reader);
  }
}

#ifndef _WIN32
// Real files changed by another program while they are read; Windows shares
// a file being read with readers only, so this cannot happen there.
TEST(LineReaderFileChanges, TruncatedWhileReadIsAReadFailure) {
  test::TempDir dir;
  const std::string path = dir.Write("film.sub", X(100) + "\n" + X(100) + "\n");
  LineReader reader(path, 16);
  EXPECT_EQ(reader.ReadLine(), X(100));
  std::filesystem::resize_file(path, 150);
  ExpectCutShort(reader);
}

TEST(LineReaderFileChanges, GrownWhileReadIsReadToItsEnd) {
  test::TempDir dir;
  const std::string path = dir.Write("film.sub", Bytes("one\r\n"));
  LineReader reader(path, 4);
  EXPECT_EQ(reader.ReadLine(), "one");
  std::ofstream(path, std::ios::binary | std::ios::app) << "two\r\n";
  EXPECT_EQ(reader.ReadLine(), "two");
  EXPECT_TRUE(reader.AtEnd());
}

// A pipe has no size to compare the end with: it is read to its end.
TEST(LineReaderFileChanges, PipeIsReadToItsEnd) {
  test::TempDir dir;
  const std::string path = dir.Path("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(path, std::ios::binary) << "one\r\n" << X(70000) << "\r\nlast"; });
  Lines lines;
  {
    LineReader reader(path, 1000);
    EXPECT_EQ(reader.FileSize(), 0u);
    while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
  }
  writer.join();
  EXPECT_EQ(lines, (Lines{"one", X(70000), "last"}));
}
#endif

struct OpenFailure {
  const char* name;
  const char* path;  // inside the test's folder
  int code;
  const char* message;
};

class LineReaderOpen : public testing::TestWithParam<OpenFailure> {
 protected:
  void SetUp() override { std::filesystem::create_directory(dir_.path() / "folder"); }
  test::TempDir dir_;
};

TEST_P(LineReaderOpen, FailsWithTheMessage) {
  const OpenFailure& f = GetParam();
  std::string path = dir_.Path(f.path);
  EXPECT_IO_ERROR(LineReader reader(path), f.code, f.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineReaderOpen,
                         testing::Values(OpenFailure{"MissingFile", "missing.sub", 2, "File not found"},
                                         OpenFailure{"MissingFolder", "gone/missing.sub", 3, "Invalid filename"},
                                         OpenFailure{"Folder", "folder", 5, "File access denied"}),
                         [](const testing::TestParamInfo<OpenFailure>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace krel
