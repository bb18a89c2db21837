// The align command: the original's subtitle lines aligned to a reference's
// spans of time, then written through the timing commands' path, so that
// bytes, the mark, the frame-rate line and the report are kept as shift
// keeps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "krel/aligner.h"
#include "krel/frame_rate.h"
#include "krel/outcome.h"
#include "krel/timeline.h"

namespace krel {

// Where the original's rate came from.
enum class OriginalRateSource { FrameRateLine, Option, Video };

struct AlignRequest {
  std::optional<Rate> fps;         // --fps: the rate when the file has no frame-rate line
  // A video's rate: the new file's, its frame-rate line rewritten to its
  // name, and the original's when neither its line nor fps gives one.
  std::optional<Rate> video_rate;
  std::vector<RateRatio> ratios;      // 1 is always among them
  std::int64_t max_offset_ms = 300000;
  bool splits = false;
  bool clamp = false;  // a frame below 0 becomes 0 instead of refusing the run
  bool force = false;  // writes the best match even when it is not clearly ahead
  bool keep_malformed = false;  // malformed lines are written unchanged in their places, still reported
  std::string reference;  // how the message names the reference, such as "ref.srt (SubRip, 812 cues)"
};

struct AlignResult {
  Outcome outcome;
  std::optional<Alignment> alignment;  // when the search ran
  std::optional<Rate> rate;            // the original's; the new file's unless a video gives its own
  OriginalRateSource rate_source = OriginalRateSource::FrameRateLine;
  bool written = false;
};

// Refused (nothing written) when a path is empty, the file has no rate, there
// is nothing to align, the best match is not clearly ahead (unless force), or
// a line would leave 0..2147483647 (below 0 clamped with clamp).
AlignResult AlignFrames(const std::string& original_path, const std::string& new_path,
                        const Timeline& reference, const AlignRequest& request);

}  // namespace krel
