// The timing commands: shift, fps and sync. Each reads the original file,
// maps the frame numbers of the selected well-formed lines exactly, writes
// every well-formed line in order to the new file and reports the malformed
// ones as Generate does. A result outside 0..2147483647 refuses the whole
// run before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "krel/file_identity.h"
#include "krel/frame_rate.h"
#include "krel/line_reader.h"
#include "krel/outcome.h"
#include "krel/selection.h"
#include "krel/time_text.h"
#include "krel/timing_steps.h"

namespace krel {

// --times FROM-TO: the lines whose start frame lies between the frames of
// the two times; an end left out is open.
struct TimeSelection {
  std::optional<TypedTime> from, to;
};

struct RetimeOptions {
  Selection selection;
  bool clamp = false;  // shift: a frame below 0 becomes 0, one above 2147483647 becomes 2147483647
  // A time becomes frames at the file's rate: its frame-rate line's, else
  // this one (--fps); fps takes FROM-RATE instead.
  std::optional<Rate> fps;
  std::optional<TimeSelection> times;  // with selection.frames too, a line must lie in both
  bool keep_malformed = false;  // malformed lines are written unchanged in their places, still reported
};

// new = frame + offset. Refused when the offset is 0.
Outcome ShiftFrames(const std::string& original_path, const std::string& new_path, std::int32_t offset,
                    const RetimeOptions& options);

// new = frame + the offset's frames at the file's rate. Refused when there
// is no rate, or the offset is 0 frames.
Outcome ShiftByTime(const std::string& original_path, const std::string& new_path, const TypedTime& offset,
                    const RetimeOptions& options);

// new = round(frame * to / from); from is nothing for the file's frame-rate
// line. The frame-rate line gets to_text, as typed.
Outcome ConvertFrameRate(const std::string& original_path, const std::string& new_path,
                         std::optional<Rate> from, Rate to, std::string_view to_text,
                         const RetimeOptions& options);

// new(f) = y1 + round((f - x1) * (y2 - y1) / (x2 - x1)), where x1 < x2 are
// the anchor lines' start frames and y1, y2 their new ones, so both land
// exactly. Standard input is held in memory until the anchors are found; a
// file is read twice, staying open and locked between the readings.
Outcome SyncFrames(const std::string& original_path, const std::string& new_path, Anchor first,
                   Anchor second, const RetimeOptions& options);

// What a save of steps prepared on an earlier reading checks: the original
// as it was then (nothing: not checked), and the progress. The original has
// changed when another file stands at its path, or when what the save reads
// differs from what was read then: its size, its lines or the hash of its
// bytes. A new modification time alone (touch) is no change: the save
// would write the same file.
struct SaveChecks {
  std::optional<std::uint64_t> size;
  std::optional<std::int64_t> lines;
  std::optional<sys::FileIdentity> identity;
  std::optional<std::uint64_t> bytes_hash;  // of every byte read (krel/byte_hash.h)
  ReadProgress progress;
};

// The steps applied one after another, each line as the commands run in
// turn would leave it, read from the original and written once through the
// commands' path: the mark, the frame-rate line, the report, the sharing.
// Refused with kOriginalChangedReason when the original is no longer the
// file the checks describe, with kCancelledReason when the progress stops it.
Outcome SaveRetimed(const std::string& original_path, const std::string& new_path, std::vector<TimingStep> steps,
                    const SaveChecks& checks);

}  // namespace krel
