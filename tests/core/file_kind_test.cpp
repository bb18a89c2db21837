// ClassifyFile: each kind a file can be told as, from its first bytes only,
// and the reason or the failure that comes with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "bytes.h"
#include "krel/failures.h"
#include "krel/file_kind.h"
#include "krel/messages.h"
#include "krel/system_codes.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;

// Each row holds a test name, the file's bytes, the expected kinds, and the expected reason, with
// "" meaning no reason.
struct Told {
  const char* name;
  std::string bytes;
  FileKind kind;
  // Compared only for FrameBased and TimedSubtitles rows; the other rows' value is never checked.
  SubtitleKind subtitles;
  std::string reason;
};

// Appends frame lines at 0-40, 50-90 and so on until the text reaches at least bytes, so it may
// run past by up to one line. That puts valid subtitles across all of the first kKindBytes.
std::string FrameLines(std::size_t bytes) {
  std::string lines;
  for (int line = 0; lines.size() < bytes; ++line)
    lines += "{" + std::to_string(line * 50) + "}{" + std::to_string(line * 50 + 40) + "}A line of text|and a second\n";
  return lines;
}

class Classify : public testing::TestWithParam<Told> {};

// A frame-based file without a frame-rate line is still FrameBased but carries
// kNoReferenceRateReason. Text, binary, a number without a time line, an empty file and a UTF-16
// mark each come out as MaybeMedia with their own reason.
TEST_P(Classify, TellsTheKindAndTheReason) {
  const Told& row = GetParam();
  test::TempDir dir;
  const FileClass told = ClassifyFile(dir.Write("file", row.bytes));
  EXPECT_EQ(told.kind, row.kind);
  if (row.kind == FileKind::FrameBased || row.kind == FileKind::TimedSubtitles) {
    EXPECT_EQ(told.subtitles, row.subtitles);
  }
  EXPECT_EQ(told.reason, row.reason);
  // A readable file carries no failure, whatever its kind.
  EXPECT_FALSE(told.failure);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Classify,
    testing::Values(
        Told{"FrameBasedWithRateLine", "{1}{1}25\n{10}{20}Hello\n", FileKind::FrameBased, SubtitleKind::FrameBased, ""},
        Told{"FrameBasedWithoutRateLine", "{10}{20}Hello\n{30}{40}World\n", FileKind::FrameBased,
             SubtitleKind::FrameBased, kNoReferenceRateReason},
        Told{"FrameBasedAfterUtf8Mark", "\xEF\xBB\xBF{1}{1}23.976\n{10}{20}Hello\n", FileKind::FrameBased,
             SubtitleKind::FrameBased, ""},
        // Only the first bytes count: what lies past them is never read.
        Told{"FrameBasedThenBinary", FrameLines(kKindBytes + 1000) + std::string(4096, '\0'), FileKind::FrameBased,
             SubtitleKind::FrameBased, kNoReferenceRateReason},
        Told{"SubRip", "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n", FileKind::TimedSubtitles, SubtitleKind::SubRip,
             ""},
        Told{"SubRipAfterUtf8Mark", "\xEF\xBB\xBF" "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n", FileKind::TimedSubtitles,
             SubtitleKind::SubRip, ""},
        Told{"WebVtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nHello\n", FileKind::TimedSubtitles, SubtitleKind::WebVTT,
             ""},
        Told{"Ass", "[Script Info]\nScriptType: v4.00+\n\n[Events]\n", FileKind::TimedSubtitles, SubtitleKind::Ass, ""},
        Told{"Empty", "", FileKind::MaybeMedia, SubtitleKind::FrameBased, EmptyReferenceReason()},
        Told{"PlainText", "Notes on the film.\n", FileKind::MaybeMedia, SubtitleKind::FrameBased,
             UnknownReferenceReason(1)},
        Told{"NumberWithoutTime", "1\nHello\n", FileKind::MaybeMedia, SubtitleKind::FrameBased,
             NumberWithoutTimeReason(1)},
        Told{"Binary", Bytes("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0"), FileKind::MaybeMedia,
             SubtitleKind::FrameBased, UnknownReferenceReason(1)},
        Told{"Utf16", Bytes("\xFF\xFE{\0" "1\0}\0"), FileKind::MaybeMedia, SubtitleKind::FrameBased,
             kUtf16ReferenceReason}),
    [](const testing::TestParamInfo<Told>& row) { return std::string(row.param.name); });

// A file that cannot be read keeps its failure, to be reported as any other.
TEST(ClassifyFile, AMissingFileOrAFolderIsUnreadable) {
  // Both the missing file and the folder come out Unreadable and keep an EInOutError whose what()
  // is the reason. Only the missing file's code is checked.
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  for (const char* name : {"missing.sub", "folder"}) {
    SCOPED_TRACE(name);
    const FileClass told = ClassifyFile(dir.Path(name));
    EXPECT_EQ(told.kind, FileKind::Unreadable);
    ASSERT_TRUE(told.failure);
    try {
      // Rethrowing is how the stored exception_ptr's type and code can be inspected.
      std::rethrow_exception(told.failure);
    } catch (const EInOutError& failure) {
      EXPECT_EQ(told.reason, failure.what());
      if (std::string(name) == "missing.sub") {
        EXPECT_EQ(failure.code(), code::kFileNotFound);
      }
    } catch (...) {
      ADD_FAILURE() << "not an EInOutError";
    }
  }
}

// A reader opened already, as align opens its reference, is told alike; one
// given a rate reads a frame-based file without a frame-rate line.
TEST(ClassifyFile, AnOpenReaderIsToldAlike) {
  // A CueReader given Rate{25, 1} reads the rate-less frame file with no reason. Without a rate it
  // gets kNoReferenceRateReason, as a path does. A rate does not make plain text anything but
  // MaybeMedia.
  test::TempDir dir;
  const std::string frames = dir.Write("frames.sub", "{10}{20}Hello\n");
  const FileClass at_rate = ClassifyFile(CueReader(frames, Rate{25, 1}));
  EXPECT_EQ(at_rate.kind, FileKind::FrameBased);
  EXPECT_EQ(at_rate.reason, "");
  const FileClass without = ClassifyFile(CueReader(frames, std::nullopt));
  EXPECT_EQ(without.kind, FileKind::FrameBased);
  EXPECT_EQ(without.reason, kNoReferenceRateReason);
  const std::string text = dir.Write("notes.txt", "Notes on the film.\n");
  EXPECT_EQ(ClassifyFile(CueReader(text, Rate{25, 1})).kind, FileKind::MaybeMedia);
}

}  // namespace
}  // namespace krel
