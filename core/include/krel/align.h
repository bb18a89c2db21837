// The align command: the original's subtitle lines aligned to a reference's
// spans of time, then written through the timing commands' path, so that
// bytes, the mark, the frame-rate line and the report are kept as shift
// keeps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "krel/aligner.h"
#include "krel/frame_rate.h"
#include "krel/outcome.h"
#include "krel/timeline.h"
#include "krel/timing_steps.h"

namespace krel {

// Where the original's rate came from: Chosen is the rate picked in the window.
enum class OriginalRateSource { FrameRateLine, Option, Video, Chosen };

// The widest search align takes, either way: a day. A film and its subtitles
// a day apart are no film and its subtitles.
inline constexpr std::int64_t kLongestMaxOffsetMs = 86400000;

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
  // Why a reference without a single span cannot be aligned to, such as
  // "no speech found in film.mkv"; "the reference has no cue that lasts" when empty.
  std::string empty_reference;
};

struct AlignResult {
  Outcome outcome;
  std::optional<Alignment> alignment;  // when the search ran
  std::optional<Rate> rate;            // the original's; the new file's unless a video gives its own
  OriginalRateSource rate_source = OriginalRateSource::FrameRateLine;
  bool written = false;
};

// The original's rate and where it came from, and the video's, which the
// new file and its frame-rate line then take; or why align cannot run.
struct AlignRates {
  std::optional<Rate> rate;  // nothing when there is none
  OriginalRateSource source = OriginalRateSource::FrameRateLine;
  std::optional<Rate> video_rate;
  std::string refusal;  // set: align cannot run
  Rate NewRate() const { return video_rate.value_or(*rate); }
};
// The frame-rate line's rate when it can be used, else given (as
// given_source), else the video's. Refused with the rate line's reason when
// it states a rate that cannot be used and none is given, with no_rate when
// there is no rate at all, and when the two rates cannot be combined exactly.
AlignRates ChooseAlignRates(const std::optional<RateReading>& rate_line, std::string_view rate_line_text,
                            std::optional<Rate> given, OriginalRateSource given_source,
                            std::optional<Rate> video_rate, const char* no_rate);

// What the aligner searches with, at those rates.
AlignOptions AlignOptionsFor(const AlignRates& rates, std::vector<RateRatio> ratios, std::int64_t max_offset_ms,
                             bool splits);

// Aligns lines already read, such as the window's after the fixes applied
// so far, and gives the runs as the file holds them: from line 1, each up to
// the next, the last up to line_count. Nothing when there is nothing to align.
std::optional<Alignment> AlignLines(const std::vector<AlignLine>& lines, std::int64_t line_count,
                                    const Timeline& reference, const AlignOptions& options);

// Why AlignLines found nothing: the file has no line to align, else the
// reference has no span, told by empty_reference when that is not empty
// (such as "no speech found in film.mkv"), else no cue that lasts.
std::string NothingToAlignReason(const std::vector<AlignLine>& lines, const Timeline& reference,
                                 std::string_view empty_reference);

// The step that writes an alignment: its ratio on top of the change from
// the original's rate to the new one, each run's offset, and the video's
// rate for the frame-rate line.
TimingStep AlignedStep(const Alignment& alignment, const AlignRates& rates, bool clamp);

// Refused (nothing written) when a path is empty, the file has no rate, there
// is nothing to align, the best match is not clearly ahead (unless force), or
// a line would leave 0..2147483647 (below 0 clamped with clamp).
AlignResult AlignFrames(const std::string& original_path, const std::string& new_path,
                        const Timeline& reference, const AlignRequest& request);

}  // namespace krel
