// The tidy command: the timing fixes that broadcasters ask for, done in
// frames. Only end frames move: earlier for a gap to the next line or an
// overlap with it, earlier for a maximum duration, later for a minimum one
// as far as the next line allows. A start frame never moves, nor does the
// order of the lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "krel/frame_rate.h"
#include "krel/outcome.h"
#include "krel/time_text.h"

namespace krel {

// A length given in frames, or as a time made frames at the file's rate.
struct FrameLength {
  std::int64_t frames = 0;
  std::optional<TypedTime> time;  // set: frames is found from it
};

struct TidyRules {
  std::int64_t min_gap = 0;  // frames from a line's end to the next line's start
  std::optional<std::int64_t> min_duration, max_duration;  // frames
  bool keep_overlaps = false;  // --overlaps keep: an overlapping pair is left as it is
};

enum class TidyRule { Overlap, Gap, MaxDuration, MinDuration };

// What the rules make of one line's end, given where the next subtitle
// line starts.
struct TidiedEnd {
  std::int64_t end = 0;
  std::optional<TidyRule> rule;  // the rule that set the new end; nothing when it stays
  bool still_short = false;      // shorter than the minimum: the next line starts too soon, or
  bool at_top = false;           // with no next line, the minimum would end it past frame 2147483647
  bool still_close = false;      // nearer the next line than the gap: it starts too soon
  bool overlap_kept = false;     // --overlaps keep
  bool overlap_left = false;     // the next line starts no later than this one, so no cut helps
  bool backwards = false;        // ends before it starts: left as it is
};
// A cut never leaves a line less than one frame long.
TidiedEnd TidyEnd(std::int64_t start, std::int64_t end, std::optional<std::int64_t> next_start,
                  const TidyRules& rules) noexcept;

struct TidyRequest {
  std::int64_t min_gap = 0;
  std::optional<FrameLength> min_duration, max_duration;
  bool keep_overlaps = false;
  std::optional<Rate> fps;      // the rate of a time when the file has no frame-rate line
  bool keep_malformed = false;  // malformed lines are written unchanged in their places, still reported
  bool list_changes = false;    // fill TidyResult::changes
};

struct TidyChange {
  std::int64_t line = 0;
  std::int32_t start = 0, end = 0, new_end = 0;
  TidyRule rule = TidyRule::Gap;
};

struct TidyCounts {
  std::int64_t overlap = 0, gap = 0, max_duration = 0, min_duration = 0;  // ends moved, by the rule that set them
  std::int64_t still_short = 0, still_close = 0, overlaps_kept = 0, overlaps_left = 0, backwards = 0;
  std::int64_t short_at_top = 0;  // still short, the last line, at frame 2147483647 (counted apart from still_short)
};

// Adds what the rules made of one end to the counts.
void CountTidied(const TidiedEnd& tidied, TidyCounts& counts) noexcept;
// Why the rules cannot be used (a maximum of 0, a minimum above the
// maximum), or empty.
std::string TidyRulesRefusal(const TidyRules& rules);

struct TidyResult {
  Outcome outcome;
  TidyRules rules;  // the lengths in frames, as used
  TidyCounts counts;
  std::vector<TidyChange> changes;  // with list_changes, in line order
  bool written = false;
};

// Reads the original, writes every well-formed line in order with its end
// tidied, and reports the malformed ones as the timing commands do. Refused
// when a path is empty, a time is given and there is no rate, or the
// minimum duration is above the maximum. Throws the file failures.
TidyResult Tidy(const std::string& original_path, const std::string& new_path, const TidyRequest& request);

}  // namespace krel
