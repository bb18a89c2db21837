// The timing fixes as steps: what one run of shift, fps, sync or align does
// to the frames of each line. A list of steps maps every line exactly as the
// commands run one after another would, so the window's preview, its save
// and the commands share one rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "krel/frame_mapping.h"
#include "krel/frame_number.h"
#include "krel/frame_rate.h"
#include "krel/messages.h"
#include "krel/selection.h"
#include "krel/time_text.h"

namespace krel {

// A line's two frame numbers; nothing where one cannot be read (an empty
// group, a value above 2147483647, a line without its closing braces).
struct LineFrames {
  std::optional<std::int32_t> start, end;
  friend bool operator==(const LineFrames&, const LineFrames&) = default;
};

struct TimingStep {
  Selection selection;
  bool clamp = false;  // a frame below 0 becomes 0, one above 2147483647 becomes 2147483647
  // Nothing for fps from the frame-rate line: Rates(the rate that line then
  // holds, *to), settled when line 1 is read.
  std::optional<FrameMapping> mapping;
  // align with splits: from each first line on, a mapping of its own.
  std::vector<std::pair<std::int64_t, FrameMapping>> runs;
  // fps: the new rate, and what the frame-rate line gets when the step selects line 1.
  std::optional<Rate> to;
  std::optional<std::string> rate_text;
  // Frames given line by line, for a fix that looks at a line's neighbours
  // (tidying gaps, durations and overlaps): in line order, each listed line
  // takes these frames, a number that cannot be read staying as it stands.
  // When set, the step selects exactly the lines listed, and mapping and
  // selection are not used.
  std::vector<std::pair<std::int64_t, LineFrames>> given;

  // The mapping of the run that holds the line; valid once settled.
  const FrameMapping& MappingFor(std::int64_t line) const noexcept;
};

// What the line rule leaves of a line for the timing fixes.
enum class LineKind : std::uint8_t {
  Subtitle,       // {start}{end}text, its numbers read where they can be
  FrameRateLine,  // line 1 as {1}{1}25: never moves
  Malformed,      // breaks the line rule: left out of the new file and reported
  Unclosed,       // {D1}{D2 or {D: keeps the rule, but its numbers are never adjusted
};

// A line as the timing fixes see it; rate_line tells that it is line 1 and
// the file's head found the frame-rate line there (TakeFileHead).
struct ClassifiedLine {
  LineKind kind = LineKind::Malformed;
  LineFrames frames;
};
ClassifiedLine ClassifyLine(std::string_view line, bool rate_line) noexcept;

// Runs a list of steps over the lines of a file, line 1 first.
class StepRunner {
 public:
  explicit StepRunner(std::vector<TimingStep> steps) : steps_(std::move(steps)), left_out_(steps_.size()) {}

  // Line 1's frame-rate line's rate as read, usable or not, and as typed
  // (nothing: line 1 is none), before these steps. Settles the steps that
  // take their rate from it: refused with kNoFrameRateLineReason when one
  // does and there is none, and with the rate's reason when it cannot be
  // used. A step after one that changes the line takes the new rate.
  void RateLine(const std::optional<RateReading>& rate, std::string_view text);
  // Whether a step may give the frame-rate line a new rate: which one it
  // ends with is known only after the last line.
  bool ChangesRateLine() const noexcept;
  // After the last line: what the frame-rate line read as text then states.
  // A step changes it when it selects line 1 and left no subtitle line out;
  // one that left some out keeps it, and note is told so.
  template <class Note>
  std::string_view RateLineText(std::string_view text, Note&& note) const;
  // Whether a step still waits for the frame-rate line (a file without line 1).
  bool NeedsRateLine() const noexcept;

  // Maps a well-formed line's frames through every step that selects it, in
  // order; closed is false for an unclosed line, whose numbers stay. False
  // when no step selects it. A frame out of range without clamp keeps its
  // value and refuses the run (the first such frame names it).
  bool Map(std::int64_t number, bool closed, LineFrames& frames);

  const RetimeCounts& counts() const noexcept { return counts_; }
  const std::string& refusal() const noexcept { return refusal_; }
  // Refuses the run for a reason found outside the steps; the first reason
  // stays.
  void Refuse(std::string_view reason) {
    if (refusal_.empty()) refusal_ = reason;
  }
  // The steps as run, their rates from the frame-rate line settled.
  const std::vector<TimingStep>& steps() const noexcept { return steps_; }
  // The first step, for a command whose times become its frames at line 1,
  // before RateLine.
  TimingStep& FirstStep() noexcept { return steps_.front(); }
  // Whether step k left a subtitle line out, so that it keeps the frame-rate line.
  bool LeftOut(std::size_t k) const noexcept { return left_out_[k]; }

 private:
  std::int32_t Bounded(WideInt value, const TimingStep& step, std::int64_t number, bool start, std::int32_t old) {
    if (value >= 0 && value <= kMaxFrameNumber) return static_cast<std::int32_t>(value);
    return OutOfRange(value, step, number, start, old);
  }
  // A frame beyond the range: clamped, or refused with the old value kept.
  std::int32_t OutOfRange(WideInt value, const TimingStep& step, std::int64_t number, bool start, std::int32_t old);

  std::vector<TimingStep> steps_;
  std::vector<bool> left_out_;  // by step: a subtitle line it did not select
  RetimeCounts counts_;
  std::string refusal_;
};

// The new file's first line, watched until it is written. A subtitle line
// written there in the shape of a frame-rate line (ReadFrameRateLine, as
// every reader of line 1 takes it) would be read by every later command as
// the file's rate, so a run that would write one is refused. A subtitle
// line comes first when it is line 1, or when the malformed lines before it
// are left out. Only the first line written is looked at.
class FirstLineWatch {
 public:
  // Whether the first line is still to be written.
  bool open() const noexcept { return open_; }
  // The first line written is no subtitle line: the frame-rate line itself,
  // a malformed line kept.
  void Close() noexcept { open_ = false; }
  // The first line written, a subtitle line as it stands after the mark, or
  // as its new frames and the rest after them: false, with the reason, when
  // it has the shape of a frame-rate line.
  bool Pass(std::int64_t number, std::string_view written);
  bool Pass(std::int64_t number, std::int32_t start, std::int32_t end, std::string_view rest);
  const std::string& refusal() const noexcept { return refusal_; }

 private:
  bool open_ = true;
  std::string refusal_;
};

// Why a line cannot serve as an anchor of sync, or nothing.
std::optional<std::string> AnchorRefusal(std::int64_t number, const ClassifiedLine& line);

// A line number and the frame its line is to start at.
struct Anchor {
  Anchor() = default;
  Anchor(std::int64_t at_line, std::int32_t to_frame) : line(at_line), frame(to_frame) {}
  // The start as a time, made a frame at the file's rate.
  Anchor(std::int64_t at_line, TypedTime to_time) : line(at_line), time(std::move(to_time)) {}

  std::int64_t line = 0;
  std::int32_t frame = 0;
  std::optional<TypedTime> time;
};

// The step of sync through two anchors whose lines start at first_start and
// second_start, or why there is none. The note names the scale and the two
// common rates near it with the offset that fps leaves at the earlier
// anchor; then, when the frame-rate line (rate_line, typed as
// rate_line_text) states the first of those rates, that sync keeps it.
struct SyncPlan {
  std::optional<TimingStep> step;
  std::string refusal;
  std::string note;
};
SyncPlan PlanSync(Anchor first, Anchor second, std::int32_t first_start, std::int32_t second_start,
                  const Selection& selection, std::optional<Rate> rate_line = std::nullopt,
                  std::string_view rate_line_text = {});

template <class Note>
std::string_view StepRunner::RateLineText(std::string_view text, Note&& note) const {
  for (std::size_t k = 0; k < steps_.size(); ++k) {
    const TimingStep& step = steps_[k];
    if (!step.rate_text || !step.given.empty()) continue;
    if (LeftOut(k))
      note(RateLineKeptNote(text, true));
    else if (step.selection.SelectsLine(1))
      text = *step.rate_text;
  }
  return text;
}

}  // namespace krel
