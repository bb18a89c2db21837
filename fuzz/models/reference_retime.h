// A plain model of the timing commands shift, fps and sync: exact fractions,
// every rule in the order a reader would follow it, nothing made fast.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krel::model {

// A fraction in 128 bits, kept with a positive denominator, never reduced.
__extension__ using Big = __int128;
struct Fraction {
  Big num = 0;
  Big den = 1;
};

// A rate as typed, as the model reads it: nothing when it is none.
std::optional<Fraction> ReferenceRate(std::string_view text);

struct RetimeCase {
  enum Kind { kShift, kFps, kSync } kind = kShift;
  std::int64_t offset = 0;           // shift
  bool clamp = false;                // shift; the others refuse instead
  std::optional<std::string> from;   // fps: FROM-RATE as typed, nothing for the frame-rate line
  std::string to;                    // fps: TO-RATE as typed
  std::int64_t line1 = 0, frame1 = 0, line2 = 0, frame2 = 0;  // sync
  std::optional<std::int64_t> lines_first, lines_last;    // --lines, each end optional
  std::optional<std::int64_t> frames_first, frames_last;  // --frames
  bool has_lines = false, has_frames = false;
};

struct RetimeResult {
  std::string refusal;   // empty when the run went through
  std::string new_file;  // every kept line with CR LF
  std::string report;    // the error entries with CR LF
  std::int64_t errors = 0;
  std::string notes;     // the lines the message has after generate's message, each after CR LF
};

RetimeResult ReferenceRetime(std::string_view file, const RetimeCase& c);

}  // namespace krel::model
