// A plain model of convert from a frame-based file to SubRip or WebVTT:
// the kind told from the first lines, each line as the line rule and the
// frame groups take it, the clocks from exact fractions, the style codes
// turned row by row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/reference_numbers.h"

namespace krel::model {

struct ConvertCase {
  std::optional<std::string> fps;  // --fps as typed
  bool vtt = false;                // else SubRip
};

struct ConvertedCue {
  Big start = 0, end = 0;  // frames
  std::string text;        // as the frame-based file holds it
  bool text_comes_back = false;  // nothing in it that a SubRip or WebVTT reader would read otherwise
};

struct ConvertResult {
  bool frame_based = false;  // false: another kind of file, which convert must refuse
  std::string refusal;       // the reason, where the model knows it
  std::string new_file, report, notes;
  std::int64_t errors = 0;
  std::vector<ConvertedCue> cues;
  std::string rate_text;     // the rate as typed, for the way back
  // Nothing makes a reader of the new file read it otherwise: no row holds
  // "-->", which is a time line, and no text a Ctrl-Z, which may end the input.
  bool reads_back = true;
};

ConvertResult ReferenceConvert(std::string_view file, const ConvertCase& c);

}  // namespace krel::model
