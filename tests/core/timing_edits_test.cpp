// Timing fixes applied in memory and saved through the commands' path: the
// save writes what the commands run one after another write, the preview
// shows exactly what the save writes, undo gives back the lines as they
// were, and the refusals leave the lines and the disk untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bytes.h"
#include "expect_throw_msg.h"
#include "krel/align.h"
#include "krel/failures.h"
#include "krel/file_info.h"
#include "krel/retime.h"
#include "krel/subtitle_cues.h"
#include "krel/subtitle_document.h"
#include "krel/tidy.h"
#include "krel/timing_edits.h"
#include "temp_dir.h"

namespace krel {
namespace {

using test::Bytes;

constexpr Rate kPal{25, 1};
constexpr Rate kNtsc24{24000, 1001};

TimingStep Shift(std::int64_t offset, std::optional<NumberRange> lines = std::nullopt, bool clamp = false) {
  TimingStep step;
  step.selection.lines = lines;
  step.clamp = clamp;
  step.mapping = FrameMapping::Offset(offset);
  return step;
}

// fps from the frame-rate line when from is nothing, as fps header.
TimingStep Fps(std::optional<Rate> from, Rate to, const char* to_text) {
  TimingStep step;
  if (from) step.mapping = FrameMapping::Rates(*from, to);
  step.to = to;
  step.rate_text = to_text;
  return step;
}

SubtitleDocument ReadDocument(const std::string& path) {
  std::optional<SubtitleDocument> document = SubtitleDocument::Read(path);
  EXPECT_TRUE(document.has_value());
  return std::move(*document);
}

class TimingEditsFiles : public testing::Test {
 protected:
  // Every subtitle line of the saved file has the frames that the preview
  // shows for the original's line in its place; malformed lines are left out.
  void ExpectPreviewIsSaved(const SubtitleDocument& original, const TimingEdits& edits, const std::string& saved) {
    const SubtitleDocument written = ReadDocument(saved);
    std::int64_t at = 0;
    for (std::int64_t number = 1; number <= original.Lines(); ++number) {
      if (original.Kind(number) == LineKind::Malformed) continue;
      ++at;
      ASSERT_LE(at, written.Lines());
      EXPECT_EQ(written.Kind(at), original.Kind(number)) << "line " << number;
      if (original.Kind(number) == LineKind::Subtitle) {
        EXPECT_EQ(written.Frames(at), edits.Frames(number)) << "line " << number;
      }
    }
    EXPECT_EQ(at, written.Lines());
    EXPECT_EQ(written.RateText(), edits.RateText());
    EXPECT_EQ(written.HasMark(), original.HasMark());
  }

  test::TempDir dir_;
};

// The README's example run through three commands, one file after another,
// and as three steps saved once.
TEST_F(TimingEditsFiles, StepsSaveWhatTheCommandsWriteOneAfterAnother) {
  const std::string film =
      dir_.Write("film.sub", "{1}{1}25\r\n{250}{300}Hello\r\n{1001}{1100}World\r\n{1502}{1600}Bye\r\n");
  RetimeOptions from_three;
  from_three.selection.lines = NumberRange{3, std::numeric_limits<std::int64_t>::max()};
  ASSERT_FALSE(ShiftFrames(film, dir_.Path("a.sub"), 50, from_three).refused());
  ASSERT_FALSE(ConvertFrameRate(dir_.Path("a.sub"), dir_.Path("b.sub"), std::nullopt, kNtsc24, "23.976", {}).refused());
  ASSERT_FALSE(SyncFrames(dir_.Path("b.sub"), dir_.Path("c.sub"), {2, 250}, {4, 1500}, {}).refused());

  const SubtitleDocument document = ReadDocument(film);
  TimingEdits edits(document);
  EXPECT_EQ(edits.Apply(Shift(50, from_three.selection.lines)).refusal, "");
  EXPECT_EQ(edits.Apply(Fps(std::nullopt, kNtsc24, "23.976")).refusal, "");
  EXPECT_EQ(edits.RateText(), "23.976");
  EXPECT_EQ(edits.RateLineRate(), kNtsc24);
  SyncPlan sync = edits.PlanSync({2, 250}, {4, 1500}, {});
  ASSERT_TRUE(sync.step) << sync.refusal;
  const TimingEdits::Applied applied = edits.Apply(std::move(*sync.step));
  EXPECT_EQ(applied.refusal, "");
  EXPECT_EQ(applied.changed, 3);

  const Outcome saved = SaveRetimed(film, dir_.Path("new.sub"), edits.Steps(), edits.Checks());
  ASSERT_FALSE(saved.refused()) << saved.reason;
  EXPECT_EQ(saved.message, dir_.Path("new.sub") + " generated");
  EXPECT_EQ(dir_.Read("new.sub"), dir_.Read("c.sub"));
  ExpectPreviewIsSaved(document, edits, dir_.Path("new.sub"));
}

// Malformed lines, an unclosed line, unreadable numbers, the mark and a
// clamped frame: the preview and the save agree line for line, the report
// is generate's, and the message counts what the steps left.
TEST_F(TimingEditsFiles, ThePreviewIsWhatTheSaveWrites) {
  const std::string film = dir_.Write(
      "film.sub", Bytes("\xEF\xBB\xBF{0}{0}25\r\n{100}{150}a\r\nbad line\r\n{}{50}b\r\n{99999999999}{40}c\r\n"
                        "{10}{20\r\n{30}{40}d|e\r\n{-1}{2}f\r\n{0070}{90}g\r\n"));
  const SubtitleDocument document = ReadDocument(film);
  ASSERT_EQ(document.Lines(), 9);
  EXPECT_EQ(document.Malformed(), 2);
  TimingEdits edits(document);
  EXPECT_EQ(edits.Apply(Shift(-60, NumberRange{2, 7}, true)).refusal, "");
  EXPECT_EQ(edits.Apply(Fps(kPal, {24, 1}, "24")).refusal, "");
  EXPECT_EQ(edits.Frames(7), (LineFrames{0, 0}));  // clamped, then converted

  const Outcome saved = SaveRetimed(film, dir_.Path("new.sub"), edits.Steps(), edits.Checks());
  ASSERT_FALSE(saved.refused()) << saved.reason;
  EXPECT_EQ(dir_.Read("new.sub"),
            Bytes("\xEF\xBB\xBF{0}{0}24\r\n{38}{86}a\r\n{}{0}b\r\n{99999999999}{0}c\r\n{10}{20\r\n{0}{0}d|e\r\n"
                  "{67}{86}g\r\n"));
  EXPECT_EQ(dir_.Read("krel_err.txt"), "Line 3: bad line\r\nLine 8: {-1}{2}f\r\n");
  EXPECT_EQ(saved.message, dir_.Path("new.sub") + " generated (2 errors found)\r\nCheck " +
                               dir_.Path("krel_err.txt") +
                               " for details.\r\nPlease correct the errors and then try again.\r\n"
                               "3 lines hold a frame number that cannot be adjusted, written unchanged\r\n"
                               "4 frame numbers clamped");
  ExpectPreviewIsSaved(document, edits, dir_.Path("new.sub"));
  // The overlaps the window marks are those info counts in the saved file.
  const FileInfo info = ReadFileInfo(dir_.Path("new.sub"), std::nullopt);
  EXPECT_EQ(edits.Overlaps(), info.overlaps);
  EXPECT_EQ(edits.OutOfOrder(), info.out_of_order);
}

TEST_F(TimingEditsFiles, ARefusedStepChangesNothingAndUndoGivesBackTheLines) {
  const std::string film = dir_.Write("film.sub", "{1}{1}25\r\n{250}{300}a\r\n{200}{260}b\r\n{400}{500}c\r\n");
  const SubtitleDocument document = ReadDocument(film);
  TimingEdits edits(document);
  EXPECT_EQ(edits.OutOfOrder(), 1);
  EXPECT_TRUE(edits.Marks(3).out_of_order);
  EXPECT_TRUE(edits.Marks(3).overlaps);

  EXPECT_EQ(edits.Apply(Shift(-210)).refusal, "line 3 would start at frame -10");
  EXPECT_TRUE(edits.Steps().empty());
  EXPECT_EQ(edits.Frames(3), (LineFrames{200, 260}));

  EXPECT_EQ(edits.Apply(Shift(100, NumberRange{3, 3})).changed, 1);
  EXPECT_FALSE(edits.Marks(3).out_of_order);
  EXPECT_FALSE(edits.Marks(3).overlaps);  // 300 is where line 2 ends
  EXPECT_EQ(edits.OutOfOrder(), 0);
  EXPECT_EQ(edits.Apply(Fps(std::nullopt, kNtsc24, "23.976")).refusal, "");
  EXPECT_EQ(edits.RateText(), "23.976");

  edits.Undo();
  EXPECT_EQ(edits.RateText(), "25");
  EXPECT_EQ(edits.RateLineRate(), kPal);
  EXPECT_EQ(edits.Frames(3), (LineFrames{300, 360}));
  edits.Undo();
  for (std::int64_t number = 1; number <= document.Lines(); ++number)
    EXPECT_EQ(edits.Frames(number), document.Frames(number)) << "line " << number;
  EXPECT_EQ(edits.OutOfOrder(), 1);
}

// Frames given line by line, as a fix that looks at a line's neighbours
// makes them: only the lines listed change, after the steps before.
TEST_F(TimingEditsFiles, GivenFramesSetTheListedLinesOnly) {
  const std::string film = dir_.Write("film.sub", "{1}{1}25\r\n{250}{300}a\r\n{280}{330}b\r\n{}{400}c\r\n");
  const SubtitleDocument document = ReadDocument(film);
  TimingEdits edits(document);
  ASSERT_EQ(edits.Apply(Shift(10)).refusal, "");
  EXPECT_EQ(edits.Overlaps(), 1);
  TimingStep tidy;
  tidy.given = {{2, LineFrames{260, 289}}, {4, LineFrames{500, 450}}};
  const TimingEdits::Applied applied = edits.Apply(tidy);
  EXPECT_EQ(applied.changed, 2);
  EXPECT_EQ(applied.counts.unselected, 1);
  EXPECT_EQ(applied.counts.unadjustable, 1);
  EXPECT_EQ(edits.Frames(2), (LineFrames{260, 289}));
  EXPECT_EQ(edits.Frames(4), (LineFrames{std::nullopt, 450}));  // the empty group stays empty
  EXPECT_EQ(edits.Overlaps(), 0);
  ASSERT_FALSE(SaveRetimed(film, dir_.Path("new.sub"), edits.Steps(), edits.Checks()).refused());
  EXPECT_EQ(dir_.Read("new.sub"), "{1}{1}25\r\n{260}{289}a\r\n{290}{340}b\r\n{}{450}c\r\n");
  ExpectPreviewIsSaved(document, edits, dir_.Path("new.sub"));
}

// Tidy in memory, after a shift, saves what shift and then krel-cli tidy
// write: the same ends moved against the same neighbours, past malformed,
// unclosed and unreadable lines, and the same counts.
TEST_F(TimingEditsFiles, TidyStepsSaveWhatTidyWrites) {
  const std::string film = dir_.Write(
      "film.sub", Bytes("\xEF\xBB\xBF{1}{1}25\r\n{100}{190}a\r\n{180}{200}b\r\nbad\r\n{}{230}c\r\n{202}{210}d\r\n"
                        "{300}{900}e\r\n{305}{280}f\r\n{320}{330\r\n{330}{340}g\r\n{320}{400}h\r\n{600}{601}i\r\n"));
  struct Row {
    const char* name;
    TidyRules rules;
  };
  const Row rows[] = {
      {"overlaps only", {}},
      {"gap and durations", {2, 5, 200, false}},
      {"overlaps kept", {3, 10, std::nullopt, true}},
  };
  const SubtitleDocument document = ReadDocument(film);
  ASSERT_FALSE(ShiftFrames(film, dir_.Path("shifted.sub"), 7, {}).refused());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TidyRequest request;
    request.min_gap = row.rules.min_gap;
    if (row.rules.min_duration) request.min_duration = FrameLength{*row.rules.min_duration, std::nullopt};
    if (row.rules.max_duration) request.max_duration = FrameLength{*row.rules.max_duration, std::nullopt};
    request.keep_overlaps = row.rules.keep_overlaps;
    const TidyResult tidied = Tidy(dir_.Path("shifted.sub"), dir_.Path("tidied.sub"), request);
    ASSERT_TRUE(tidied.written) << tidied.outcome.reason;

    TimingEdits edits(document);
    ASSERT_EQ(edits.Apply(Shift(7)).refusal, "");
    TimingEdits::TidyPlan plan = edits.PlanTidy(row.rules, {});
    ASSERT_TRUE(plan.step) << plan.refusal;
    EXPECT_EQ(plan.counts.overlap, tidied.counts.overlap);
    EXPECT_EQ(plan.counts.gap, tidied.counts.gap);
    EXPECT_EQ(plan.counts.min_duration, tidied.counts.min_duration);
    EXPECT_EQ(plan.counts.max_duration, tidied.counts.max_duration);
    EXPECT_EQ(plan.counts.still_short + plan.counts.still_close + plan.counts.overlaps_kept +
                  plan.counts.overlaps_left + plan.counts.backwards,
              tidied.counts.still_short + tidied.counts.still_close + tidied.counts.overlaps_kept +
                  tidied.counts.overlaps_left + tidied.counts.backwards);
    ASSERT_EQ(edits.Apply(std::move(*plan.step)).refusal, "");
    ASSERT_FALSE(SaveRetimed(film, dir_.Path("new.sub"), edits.Steps(), edits.Checks()).refused());
    EXPECT_EQ(dir_.Read("new.sub"), dir_.Read("tidied.sub"));
    ExpectPreviewIsSaved(document, edits, dir_.Path("new.sub"));
  }
}

// Only the selected lines' ends move, each still against the next line;
// rules that cannot be used, or that move nothing, are refused.
TEST_F(TimingEditsFiles, TidyMovesTheSelectedEndsOrRefuses) {
  const std::string film = dir_.Write("film.sub", "{100}{250}a\r\n{200}{400}b\r\n{300}{350}c\r\n");
  const SubtitleDocument document = ReadDocument(film);
  TimingEdits edits(document);
  Selection second;
  second.lines = NumberRange{2, 2};
  TimingEdits::TidyPlan plan = edits.PlanTidy({}, second);
  ASSERT_TRUE(plan.step) << plan.refusal;
  EXPECT_EQ(plan.counts.overlap, 1);
  ASSERT_EQ(edits.Apply(std::move(*plan.step)).changed, 1);
  EXPECT_EQ(edits.Frames(1), (LineFrames{100, 250}));
  EXPECT_EQ(edits.Frames(2), (LineFrames{200, 300}));

  TidyRules crossed;
  crossed.min_duration = 50;
  crossed.max_duration = 40;
  EXPECT_EQ(edits.PlanTidy(crossed, {}).refusal, "the minimum duration of 50 frames is above the maximum of 40 frames");
  TidyRules zero;
  zero.max_duration = 0;
  EXPECT_EQ(edits.PlanTidy(zero, {}).refusal, kZeroMaxDurationReason);
  EXPECT_EQ(edits.PlanTidy({}, second).refusal, kNothingToTidyReason);
}

TEST_F(TimingEditsFiles, FpsFromTheFrameRateLineNeedsOne) {
  const SubtitleDocument document = ReadDocument(dir_.Write("film.sub", "{250}{300}a\r\n"));
  TimingEdits edits(document);
  EXPECT_EQ(edits.Apply(Fps(std::nullopt, kNtsc24, "23.976")).refusal, kNoFrameRateLineReason);
  const SubtitleDocument empty = ReadDocument(dir_.Write("empty.sub", ""));
  TimingEdits none(empty);
  EXPECT_EQ(none.Apply(Fps(std::nullopt, kNtsc24, "23.976")).refusal, kNoFrameRateLineReason);
}

// The anchors of sync are judged on the lines in memory with the reasons
// that sync gives for the same file.
TEST_F(TimingEditsFiles, SyncAnchorsAreRefusedAsSyncRefusesThem) {
  const std::string film =
      dir_.Write("film.sub", "{1}{1}25\r\n{250}{300}a\r\nbad\r\n{}{50}b\r\n{250}{400}c\r\n{12}{34\r\n{500}{600}d\r\n");
  const SubtitleDocument document = ReadDocument(film);
  const TimingEdits edits(document);
  const std::pair<Anchor, Anchor> table[] = {
      {{2, 100}, {2, 200}}, {{1, 100}, {2, 200}}, {{3, 100}, {2, 200}}, {{2, 100}, {4, 200}},
      {{2, 100}, {5, 200}}, {{6, 100}, {7, 200}}, {{2, 300}, {7, 200}}, {{2, 100}, {9, 200}},
      {{12, 100}, {9, 200}},
  };
  for (const auto& [first, second] : table) {
    SCOPED_TRACE(std::to_string(first.line) + "=" + std::to_string(first.frame) + " " + std::to_string(second.line) +
                 "=" + std::to_string(second.frame));
    const Outcome command = SyncFrames(film, dir_.Path("new.sub"), first, second, {});
    ASSERT_TRUE(command.refused());
    EXPECT_EQ(edits.PlanSync(first, second, {}).refusal, command.reason);
  }
  EXPECT_TRUE(edits.PlanSync({2, 100}, {7, 400}, {}).step);
}

TEST_F(TimingEditsFiles, TheSaveRefusesTheOriginalItselfAndAChangedOriginal) {
  const std::string original_bytes = "{1}{1}25\r\n{250}{300}a\r\n";
  const std::string film = dir_.Write("film.sub", original_bytes);
  const SubtitleDocument document = ReadDocument(film);
  TimingEdits edits(document);
  ASSERT_EQ(edits.Apply(Shift(10)).refusal, "");

  EXPECT_THROW_MSG(SaveRetimed(film, film, edits.Steps(), edits.Checks()), EFCreateError,
                   "Cannot create file " + film);
  EXPECT_EQ(dir_.Read("film.sub"), original_bytes);

  dir_.Write("film.sub", original_bytes + "{400}{500}b\r\n");
  Outcome changed = SaveRetimed(film, dir_.Path("new.sub"), edits.Steps(), edits.Checks());
  EXPECT_EQ(changed.reason, kOriginalChangedReason);
  dir_.Write("film.sub", "{1}{1}25\r\n{250}{300}b\r\n{1}\r\n");  // as long, one line more
  SaveChecks same_size = edits.Checks();
  same_size.size = original_bytes.size() + 5;
  changed = SaveRetimed(film, dir_.Path("new.sub"), edits.Steps(), same_size);
  EXPECT_EQ(changed.reason, kOriginalChangedReason);
  EXPECT_FALSE(dir_.Exists("new.sub"));
  EXPECT_FALSE(dir_.Exists("krel_err.txt"));
}

// A change that keeps the size is told by which file stands at the path and
// by the hash of the bytes read, not by the time, which anyone may set: a
// rewrite in place with its old time put back and another file renamed
// over it (even of the same bytes) are refused with nothing written; a file
// only touched holds what the steps were made on, and is saved.
TEST_F(TimingEditsFiles, TheSaveTellsAnOriginalChangedAtTheSameSize) {
  namespace fs = std::filesystem;
  const std::string original_bytes = "{1}{1}25\r\n{250}{300}Hello\r\n{400}{500}b\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    bool by_rename;
    bool refused;
  };
  const Case cases[] = {
      {"text rewritten in place", "{1}{1}25\r\n{250}{300}XXXXX\r\n{400}{500}b\r\n", false, true},
      {"frames rewritten in place", "{1}{1}25\r\n{520}{600}Hello\r\n{400}{500}b\r\n", false, true},
      {"a CR rewritten in place", "{1}{1}25\r\n{250}{300}Hello\n\n{400}{500}b\r\n", false, true},
      {"other frames renamed over it", "{1}{1}25\r\n{250}{300}Hello\r\n{401}{500}b\r\n", true, true},
      {"the same bytes renamed over it", original_bytes, true, true},
      {"touched", original_bytes, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Clear();
    const std::string film = dir_.Write("film.sub", original_bytes);
    // A time that every system's clock of files holds exactly, set and put back alike.
    const fs::file_time_type opened_at =
        std::chrono::floor<std::chrono::seconds>(fs::last_write_time(film)) - std::chrono::seconds(60);
    fs::last_write_time(film, opened_at);
    const SubtitleDocument document = ReadDocument(film);
    ASSERT_TRUE(document.Identity());
    TimingEdits edits(document);
    ASSERT_EQ(edits.Apply(Shift(10)).refusal, "");

    if (c.by_rename) {
      fs::rename(dir_.Write("next.sub", c.bytes), film);
    } else {
      dir_.Write("film.sub", c.bytes);
    }
    // The time says nothing: put back where it changed something, moved where it did not.
    fs::last_write_time(film, c.refused ? opened_at : opened_at + std::chrono::seconds(10));
    const SubtitleDocument now = ReadDocument(film);
    ASSERT_EQ(now.FileSize(), document.FileSize());
    EXPECT_EQ(sys::SameFile(*now.Identity(), *document.Identity()), !c.by_rename);
    EXPECT_EQ(now.Identity()->modified - document.Identity()->modified, c.refused ? 0 : 10'000'000'000);
    EXPECT_EQ(now.BytesHash() == document.BytesHash(), c.bytes == original_bytes);

    const Outcome saved = SaveRetimed(film, dir_.Path("new.sub"), edits.Steps(), edits.Checks());
    if (c.refused) {
      EXPECT_EQ(saved.reason, kOriginalChangedReason);
      EXPECT_FALSE(dir_.Exists("new.sub"));
      EXPECT_FALSE(dir_.Exists("krel_err.txt"));
    } else {
      ASSERT_FALSE(saved.refused()) << saved.reason;
      EXPECT_EQ(dir_.Read("new.sub"), "{1}{1}25\r\n{260}{310}Hello\r\n{410}{510}b\r\n");
    }
    EXPECT_EQ(dir_.Read("film.sub"), c.bytes);
  }
}

// A long reading tells its progress and stops when told, writing nothing.
TEST_F(TimingEditsFiles, ProgressStopsTheReadingAndTheSave) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "{" + std::to_string(i * 10) + "}{" + std::to_string(i * 10 + 5) + "}x\r\n";
  const std::string film = dir_.Write("film.sub", text);
  std::vector<std::uint64_t> told;
  const auto stop_at_second = [&told](std::uint64_t read, std::uint64_t size) {
    EXPECT_LE(read, size);
    told.push_back(read);
    return told.size() < 2;
  };
  EXPECT_FALSE(SubtitleDocument::Read(film, stop_at_second));
  EXPECT_EQ(told.size(), 2u);

  const SubtitleDocument document = ReadDocument(film);
  EXPECT_EQ(document.Lines(), 200000);
  EXPECT_TRUE(document.Complete());
  // Its first lines alone, as a window shows them while the rest is read.
  const std::optional<SubtitleDocument> first = SubtitleDocument::Read(film, {}, 1000);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Lines(), 1000);
  EXPECT_FALSE(first->Complete());
  EXPECT_EQ(first->Text(1000), document.Text(1000));
  EXPECT_TRUE(SubtitleDocument::Read(film, {}, 200000)->Complete());
  TimingEdits edits(document);
  ASSERT_EQ(edits.Apply(Shift(10)).refusal, "");
  told.clear();
  SaveChecks checks = edits.Checks();
  checks.progress = stop_at_second;
  EXPECT_EQ(SaveRetimed(film, dir_.Path("new.sub"), edits.Steps(), checks).reason, kCancelledReason);
  EXPECT_FALSE(dir_.Exists("new.sub"));
}

// align in memory finds what align on the file finds, and its step writes
// the same file: with no video, and against a video whose rate the new file
// and its frame-rate line take.
class AlignedStepRows : public TimingEditsFiles, public ::testing::WithParamInterface<std::optional<Rate>> {};

TEST_P(AlignedStepRows, WritesWhatAlignWrites) {
  const std::optional<Rate> video_rate = GetParam();
  std::string text = "{1}{1}25\r\n", reference = "";
  for (int i = 0; i < 60; ++i) {
    const int start = 250 + i * 97 + (i * i) % 41, end = start + 30 + (i * 13) % 50;
    text += "{" + std::to_string(start + 62) + "}{" + std::to_string(end + 62) + "}line\r\n";
    reference += "{" + std::to_string(start) + "}{" + std::to_string(end) + "}ref\r\n";
  }
  const std::string film = dir_.Write("film.sub", text);
  const ReferenceTimeline timeline = ReadReference(dir_.Write("ref.sub", reference), kPal);
  ASSERT_FALSE(timeline.refusal);
  AlignRequest request;
  request.ratios = CommonRateRatios();
  request.video_rate = video_rate;
  const AlignResult command = AlignFrames(film, dir_.Path("aligned.sub"), timeline.timeline, request);
  ASSERT_TRUE(command.written) << command.outcome.reason;

  const SubtitleDocument document = ReadDocument(film);
  TimingEdits edits(document);
  const AlignRates rates = ChooseAlignRates(edits.RateLineReading(), edits.RateText().value_or(""), std::nullopt,
                                            OriginalRateSource::Chosen, video_rate, kAlignNeedsChosenRateReason);
  ASSERT_EQ(rates.refusal, "");
  const std::optional<Alignment> found =
      AlignLines(edits.AlignableLines(), document.Lines(), timeline.timeline,
                 AlignOptionsFor(rates, CommonRateRatios(), request.max_offset_ms, false));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->runs.front().offset, command.alignment->runs.front().offset);
  EXPECT_EQ(found->runs.front().last_line, document.Lines());
  ASSERT_EQ(edits.Apply(AlignedStep(*found, rates, false)).refusal, "");
  if (video_rate) {
    EXPECT_EQ(edits.RateLineRate(), video_rate);
  }
  ASSERT_FALSE(SaveRetimed(film, dir_.Path("new.sub"), edits.Steps(), edits.Checks()).refused());
  EXPECT_EQ(dir_.Read("new.sub"), dir_.Read("aligned.sub"));
}

INSTANTIATE_TEST_SUITE_P(Videos, AlignedStepRows,
                         ::testing::Values(std::nullopt, std::optional<Rate>(kPal),
                                           std::optional<Rate>(Rate{24000, 1001})));

TEST(SubtitleDocumentRead, KeepsEachLineAsTheReaderGivesItWithItsKind) {
  test::TempDir dir;
  const SubtitleDocument document = ReadDocument(
      dir.Write("film.sub", Bytes("\xEF\xBB\xBF{1}{1}29.97\r\n{10}{20}a\rb|c\r\n\n{5}{6}\n{12}{34\r\n{1}{2}x\x1A{3}{4}")));
  EXPECT_TRUE(document.HasMark());
  EXPECT_EQ(document.RateText(), "29.97");
  EXPECT_EQ(document.RateLineRate(), (Rate{30000, 1001}));
  ASSERT_EQ(document.Lines(), 6);
  const LineKind kinds[] = {LineKind::FrameRateLine, LineKind::Subtitle, LineKind::Malformed,
                            LineKind::Subtitle,      LineKind::Unclosed, LineKind::Subtitle};
  const char* texts[] = {"{1}{1}29.97", "{10}{20}ab|c", "", "{5}{6}", "{12}{34", "{1}{2}x\x1A{3}{4}"};
  for (std::int64_t number = 1; number <= 6; ++number) {
    EXPECT_EQ(document.Kind(number), kinds[number - 1]) << number;
    EXPECT_EQ(document.Text(number), texts[number - 1]) << number;
  }
  EXPECT_EQ(document.Parts(2).text, "ab|c");
  EXPECT_EQ(document.Parts(2).start, "10");
  EXPECT_EQ(document.Frames(2), (LineFrames{10, 20}));
  EXPECT_EQ(document.Parts(5).text, "{12}{34");
  EXPECT_FALSE(document.Parts(5).grouped);
  EXPECT_EQ(document.RuleBreak(3), LineRuleBreak::Blank);
  EXPECT_EQ(document.Malformed(), 1);
}

TEST(SubtitleDocumentRead, AFileThatCannotBeOpenedFails) {
  test::TempDir dir;
  EXPECT_IO_ERROR(SubtitleDocument::Read(dir.Path("missing.sub")), 2, "File not found");
}

}  // namespace
}  // namespace krel
