// The aligner: finds how the lines of a frame-based file map onto a
// reference's spans of exact time (another subtitle file's cues, or where
// people speak), as the timing commands' mapping new(f) = offset +
// round(f * p / q): a whole-frame offset and a ratio p/q from a short list,
// and with splits an offset for each run of lines.
//
// The search runs on the frame grid of the file's rate. Every candidate is
// weighed by two pieces of evidence: the frames on screen together with the
// reference (broad: a line on screen for reading time still overlaps), and
// the line starts that fall within a frame of a reference start (sharp: a
// subtitle starts where its speech starts). Each is measured against chance,
// as unrelated timing scores it on the same film and file, so that a verdict
// means the same on a film of sparse speech as on one of dense dialogue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "krel/frame_mapping.h"
#include "krel/frame_rate.h"
#include "krel/timeline.h"

namespace krel {

// One subtitle line of the file to align: its number and its frames.
struct AlignLine {
  std::int64_t number = 0;
  std::int32_t start = 0;
  std::int32_t end = 0;
};

// A stretch to try: frames are multiplied by to / from. The names are the
// rates as the user reads them ("25", "23.976").
struct RateRatio {
  Rate from, to;
  std::string from_name, to_name;
  bool IsOne() const noexcept { return std::int64_t{from.num} * to.den == std::int64_t{to.num} * from.den; }
};

// The scale of frames that a ratio makes, with the change of rate from the
// file's frames to the new file's on top: to / from * rate / lines_rate,
// reduced. Nothing when its terms are too large to map a frame exactly.
struct FrameScale {
  WideInt num = 1, den = 1;
};
std::optional<FrameScale> ScaleOf(const RateRatio& ratio, Rate lines_rate, Rate rate);

// The changes of speed a film goes through between releases stay within
// twice or half: 25 against 23.976 is 4 %, 29.97 against 25 a fifth, a
// silent film's 16 fps shown at 24 a half, frames counted at 50 for a 25 fps
// film twice. A ratio outside 1/2 to 2 (to / from) is no such change: the
// aligner never tries one, and the command line refuses it.
inline constexpr Rate kMinRatio{1, 2};
inline constexpr Rate kMaxRatio{2, 1};
bool IsSpeedChange(const RateRatio& ratio) noexcept;

// 1, then 25 and 24 against 23.976, 25 against 24 and 29.97 against 25, each
// both ways: the changes that a film's releases go through.
std::vector<RateRatio> CommonRateRatios();

struct AlignOptions {
  Rate rate;                       // of the new file's frames
  std::vector<RateRatio> ratios;   // 1 is always tried, whether listed or not
  std::int64_t max_offset_ms = 300000;
  bool splits = false;
  std::optional<Rate> lines_rate;  // of the file's frames, when not rate: each ratio is then on top of rate / lines_rate
};

// A candidate mapping and how well it fits. score: the share of on-screen
// time that falls on the reference's spans, over the smaller of the two
// totals (0 to 1). standing: how far its evidence stands above what offsets
// and ratios that place the lines by chance score, in spreads of chance (a
// standard score: 0 is chance, unrelated films reach about 4 at their best).
struct AlignCandidate {
  std::size_t ratio = 0;  // into AlignOptions::ratios, as the aligner completed them
  std::int64_t offset = 0;
  double score = 0;
  double standing = 0;
};

// The lines from first_line to last_line take offset (and the common ratio).
struct AlignRun {
  std::int64_t first_line = 0;
  std::int64_t last_line = 0;
  std::int64_t offset = 0;
  double score = 0;
  double standing = 0;
  AlignCandidate runner_up;  // the best that places most of these lines elsewhere
  // A best within kEdgeFrames of the search's edge, where the answer may lie
  // beyond it: this run's own, or another ratio's that would be its rival.
  // Never clear.
  bool at_edge = false;
  AlignCandidate edge;  // that best, when at_edge
  bool clear = false;
};

struct Alignment {
  std::vector<RateRatio> ratios;  // as tried, 1 first
  std::size_t ratio = 0;
  std::vector<AlignRun> runs;     // in line order; one without splits
  double score = 0;               // of the whole result, each frame of the reference counted once
  double standing = 0;            // of the least clear run
  AlignCandidate runner_up;       // of the least clear run
  bool clear = false;             // every run is clearly ahead of chance and of its runner-up
  std::int64_t max_offset = 0;     // the search's edge: whole frames at most max_offset_ms either way
  std::int64_t max_offset_ms = 0;  // as asked
};

// A best offset this near the edge of the search is not taken: the offset is
// settled among the frames this far either side, and the answer may lie
// beyond the edge. No offset beyond the edge is ever returned.
inline constexpr std::int64_t kEdgeFrames = 2;

// A run is clear when its standing is at least kMinStanding and its
// runner-up (a candidate that places most of its lines more than
// kSameAnswerMs away) is not another answer: one that stands out from chance
// itself must stand at most kRivalShare of the best; one that does not, only
// kRivalGap below it, since the best of chance is all it is. Measured on the
// films of bench/align-corpus (README, "Automatic sync").
inline constexpr double kMinStanding = 8.0;
inline constexpr double kRivalShare = 0.6;
inline constexpr double kRivalGap = 2.0;
inline constexpr std::int64_t kSameAnswerMs = 1000;

// The rule above.
constexpr bool IsClear(double standing, double runner_up) noexcept {
  return standing >= kMinStanding &&
         (runner_up < kMinStanding ? runner_up <= standing - kRivalGap : runner_up <= kRivalShare * standing);
}

// The time of a signed number of frames at rate, in milliseconds, halves
// away from 0 so that an offset and its opposite read alike.
std::int64_t OffsetMs(std::int64_t frames, Rate rate) noexcept;

// Nothing when there is nothing to align: no line or no span with a length.
std::optional<Alignment> Align(const std::vector<AlignLine>& lines, const Timeline& reference,
                               const AlignOptions& options);

}  // namespace krel
