// Failures of reads and closes made through the platform layer's fault
// injector: the exact failure, what stays on disk, and that the reader is closed.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "expect_throw_msg.h"
#include "folder_names.h"
#include "krel/failures.h"
#include "krel/frame_shift.h"
#include "krel/integrity.h"
#include "krel/line_reader.h"
#include "krel/platform.h"
#include "scoped_fault_injector.h"
#include "temp_dir.h"

namespace krel {
namespace {

using Names = std::set<std::string>;

// Counts the file calls and fails the ones it is told to, while it lives.
class Faults : public test::ScopedFaultInjector {
 public:
  Faults() {}

  int fail_read = 0;  // which read fails, counting from 1; 0 for none
  int read_code = 0;
  int end_from_read = 0;  // from this read on the file seems to end; 0 for never
  int close_reader_code = 0;

  int reads = 0, reader_closes = 0, saved_closes = 0;

  int OnRead(sys::Handle, std::size_t& size) override {
    if (++reads >= end_from_read && end_from_read != 0) size = 0;
    return reads == fail_read ? read_code : 0;
  }
  int OnCloseReader(sys::Handle) override {
    ++reader_closes;
    return close_reader_code;
  }
  void OnCloseSaved(sys::Handle) override { ++saved_closes; }
};

// The two commands on fixed paths, as calls that throw what the command throws.
std::function<void()> CheckCommand(const std::string& original, const std::string& new_path) {
  return [=] { CheckIntegrity(original, new_path); };
}
std::function<void()> GenerateCommand(const std::string& original, const std::string& new_path) {
  return [=] { Generate(original, new_path, 25); };
}

// How many descriptors the process holds, to see that a reader let its file go.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// An original of two and a half blocks of the commands' reader, so it is read
// in three reads that bring bytes and a fourth that finds the end; one line
// in ten is malformed, so the commands would write both files.
std::string BigOriginal() {
  std::string text;
  for (int i = 0; text.size() < LineReader::kDefaultBlockSize * 5 / 2; ++i)
    text += i % 10 == 3 ? "no braces here, line " + std::to_string(i) + "\r\n"
                        : "{" + std::to_string(i) + "}{" + std::to_string(i + 50) + "}Subtitle text\r\n";
  return text;
}

struct ReadFault {
  const char* name;
  bool generate;
  int read;  // 1, 2, 3 bring bytes; 4 finds the end
  int code;
  const char* message;
  bool cut = false;  // the file ends at that read, as if another program had cut it
};

class FailingRead : public testing::TestWithParam<ReadFault> {};

TEST_P(FailingRead, FailsWithTheCodeWritesNothingAndClosesTheReader) {
  const ReadFault& fault = GetParam();
  test::TempDir dir;
  const std::string text = BigOriginal();
  const std::string original = dir.Write("film.sub", text);
  const std::string new_path = dir.Path("new.sub");
  auto command = fault.generate ? GenerateCommand(original, new_path) : CheckCommand(original, new_path);

  const std::size_t descriptors = OpenDescriptors();
  Faults faults;
  (fault.cut ? faults.end_from_read : faults.fail_read) = fault.read;
  faults.read_code = fault.code;
  EXPECT_IO_ERROR(command(), fault.code, fault.message);
  EXPECT_EQ(faults.reads, fault.read) << "the command read on after the failure";
  EXPECT_EQ(faults.reader_closes, 1);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(faults.saved_closes, 0);
  EXPECT_EQ(test::FolderNames(dir.path()), Names{"film.sub"});
  EXPECT_EQ(dir.Read("film.sub"), text);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, FailingRead,
    testing::Values(ReadFault{"CheckFirstBlock", false, 1, 5, "File access denied"},
                    ReadFault{"CheckMiddleBlock", false, 2, 1117, "I/O error 1117"},
                    ReadFault{"CheckLastBlock", false, 3, 1117, "I/O error 1117"},
                    ReadFault{"CheckAtTheEnd", false, 4, 21, "I/O error 21"},
                    ReadFault{"GenerateFirstBlock", true, 1, 1117, "I/O error 1117"},
                    ReadFault{"GenerateMiddleBlock", true, 2, 5, "File access denied"},
                    ReadFault{"GenerateLastBlock", true, 3, 1117, "I/O error 1117"},
                    ReadFault{"GenerateAtTheEnd", true, 4, 21, "I/O error 21"},
                    ReadFault{"CheckCutShort", false, 2, 38, "I/O error 38", true},
                    ReadFault{"GenerateCutShort", true, 3, 38, "I/O error 38", true}),
    [](const testing::TestParamInfo<ReadFault>& row) { return std::string(row.param.name); });

// Three lines, the second malformed, and what the commands write of them.
constexpr char kOriginal[] = "{1}{2}a\r\nbad\r\n{3}{4}c\r\n";
constexpr char kReport[] = "Line 2: bad\r\n";
constexpr char kShifted[] = "{26}{27}a\r\n{28}{29}c\r\n";

class ReaderClose : public testing::Test {
 protected:
  test::TempDir dir_;
  Faults faults_;
};

TEST_F(ReaderClose, FailureOfTheCheckComesAfterTheReportWhichStays) {
  const std::string original = dir_.Write("film.sub", kOriginal);
  faults_.close_reader_code = 6;
  EXPECT_THROW_MSG(CheckIntegrity(original, dir_.Path("new.sub")), EInOutError, "I/O error 6");
  EXPECT_EQ(faults_.reader_closes, 1);
  EXPECT_EQ(test::FolderNames(dir_.path()), (Names{"film.sub", "krel_err.txt"}));
  EXPECT_EQ(dir_.Read("krel_err.txt"), kReport);
}

TEST_F(ReaderClose, FailureOfACheckWithoutErrorsWritesNothing) {
  const std::string original = dir_.Write("film.sub", "{1}{2}a\r\n");
  faults_.close_reader_code = 5;
  EXPECT_THROW_MSG(CheckIntegrity(original, dir_.Path("new.sub")), EInOutError, "File access denied");
  EXPECT_EQ(test::FolderNames(dir_.path()), Names{"film.sub"});
}

TEST_F(ReaderClose, FailureOfGenerateComesAfterBothFilesWhichStay) {
  const std::string original = dir_.Write("film.sub", kOriginal);
  faults_.close_reader_code = 1117;
  EXPECT_THROW_MSG(Generate(original, dir_.Path("new.sub"), 25), EInOutError, "I/O error 1117");
  EXPECT_EQ(faults_.reader_closes, 1);
  EXPECT_EQ(test::FolderNames(dir_.path()), (Names{"film.sub", "krel_err.txt", "new.sub"}));
  EXPECT_EQ(dir_.Read("new.sub"), kShifted);
  EXPECT_EQ(dir_.Read("krel_err.txt"), kReport);
  EXPECT_EQ(dir_.Read("film.sub"), kOriginal);
}

// Every file a command saves is closed again, the report as well as the new file.
TEST(SavedFileClose, EverySavedFileIsClosed) {
  test::TempDir dir;
  const std::string original = dir.Write("film.sub", kOriginal);
  Faults faults;

  EXPECT_EQ(CheckIntegrity(original, dir.Path("new.sub")).message,
            "1 errors found\r\nCheck " + dir.Path("krel_err.txt") + " for details");
  EXPECT_EQ(faults.saved_closes, 1);
  EXPECT_EQ(Generate(original, dir.Path("new.sub"), 25).message,
            dir.Path("new.sub") + " generated (1 errors found)\r\nCheck " + dir.Path("krel_err.txt") +
                " for details.\r\nPlease correct the errors and then try again.");
  EXPECT_EQ(faults.saved_closes, 3);
  EXPECT_EQ(dir.Read("new.sub"), kShifted);
  EXPECT_EQ(dir.Read("krel_err.txt"), kReport);
}

}  // namespace
}  // namespace krel
