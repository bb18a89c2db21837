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
#include "krel/timing_steps.h"

namespace krel {

// Where the original's rate came from: Chosen is the rate picked in the window.
enum class OriginalRateSource { FrameRateLine, Option, Reference, Chosen };

struct AlignRequest {
  std::optional<Rate> fps;            // --fps: the rate when the file has no frame-rate line
  std::optional<Rate> reference_rate;  // the rate to take when neither gives one
  std::vector<RateRatio> ratios;      // 1 is always among them
  std::int64_t max_offset_ms = 300000;
  bool splits = false;
  bool clamp = false;  // a frame below 0 becomes 0 instead of refusing the run
  bool force = false;  // writes the best match even when it is not clearly ahead
  std::string reference;  // how the message names the reference, such as "ref.srt (SubRip, 812 cues)"
};

struct AlignResult {
  Outcome outcome;
  std::optional<Alignment> alignment;  // when the search ran
  std::optional<Rate> rate;            // the original's, and the new file's
  OriginalRateSource rate_source = OriginalRateSource::FrameRateLine;
  bool written = false;
};

// Aligns lines already read, such as the window's after the fixes applied
// so far, and gives the runs as the file holds them: from line 1, each up to
// the next, the last up to line_count. Nothing when there is nothing to align.
std::optional<Alignment> AlignLines(const std::vector<AlignLine>& lines, std::int64_t line_count,
                                    const Timeline& reference, const AlignOptions& options);

// The step that writes an alignment: its ratio and each run's offset.
TimingStep AlignedStep(const Alignment& alignment, bool clamp);

// Refused (nothing written) when a path is empty, the file has no rate, there
// is nothing to align, the best match is not clearly ahead (unless force), or
// a line would leave 0..2147483647 (below 0 clamped with clamp).
AlignResult AlignFrames(const std::string& original_path, const std::string& new_path,
                        const Timeline& reference, const AlignRequest& request);

}  // namespace krel
