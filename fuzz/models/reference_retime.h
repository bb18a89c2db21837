// A plain model of the timing commands shift, fps and sync: exact fractions,
// every rule in the order a reader would follow it, nothing made fast.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/reference_numbers.h"

namespace krel::model {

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
  // Times, as typed: the offset of shift, --times, sync's anchors; --fps.
  std::optional<std::string> offset_time;
  bool has_times = false;
  std::optional<std::string> times_first, times_last;
  std::optional<std::string> time1, time2;
  std::optional<std::string> fps;
  bool keep_malformed = false;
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
