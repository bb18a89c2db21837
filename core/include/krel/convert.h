// The convert command: a frame-based file to SubRip or WebVTT, and SubRip,
// WebVTT or ASS/SSA to a frame-based file, exact both ways:
// ms = round(frame * 1000 / rate) and frame = round(ms * rate / 1000), so a
// frame taken to SubRip and back is the same frame at every rate up to
// 1000 fps. Texts keep their bytes; '|' and the common style codes become
// line breaks and tags and back; every other code is kept and counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "krel/frame_rate.h"
#include "krel/outcome.h"
#include "krel/subtitle_cues.h"

namespace krel {

struct ConvertRequest {
  SubtitleKind target = SubtitleKind::SubRip;  // SubRip, WebVTT or FrameBased
  std::optional<Rate> fps;  // the rate of a file without a frame-rate line, and of a frame-based new file
  std::string fps_text;     // --fps as typed: the new file's frame-rate line
  // The encodings of the original's text and of the new file's, through
  // the C library's iconv; nothing: the bytes as they are (UTF-8 for the other).
  std::optional<std::string> from_encoding, to_encoding;
};

// What the message counts beside the malformed lines.
struct ConvertCounts {
  std::int64_t cues = 0;          // written
  std::int64_t overlaps = 0;      // start before the cue before ends
  std::int64_t out_of_order = 0;  // start before the cue before starts
  std::int64_t backwards = 0;     // end before they start
  std::int64_t beyond_subrip = 0; // times past 99:59:59,999, written with more hour digits
  std::int64_t other_codes = 0;   // style codes of other kinds, kept as they stand
  std::int64_t empty_rows = 0;    // left out: an empty line would end the cue
  std::int64_t arrow_rows = 0;    // rows that hold "-->", which a reader takes for a time line
  std::int64_t bars = 0;          // cues whose text holds '|', which a frame-based file shows as a break
  std::int64_t settings = 0;      // cue settings or coordinates left out
  std::int64_t texts_cut = 0;     // cues whose text passed kMaxCueText, the rest left out
};

// What the message tells of the run.
struct ConvertSummary {
  SubtitleKind from = SubtitleKind::FrameBased;
  SubtitleKind to = SubtitleKind::SubRip;
  Rate rate;
  bool rate_from_line = false;  // the original's frame-rate line, else --fps
  std::optional<std::string> from_encoding, to_encoding;  // the conversion done
  bool mark_left_out = false;   // the original's UTF-8 mark, as the new file is in another encoding
  ConvertCounts counts;
};

// Refused, with nothing written, when a path is empty, the original cannot
// be read as a subtitle file or is of the target's side, there is no rate,
// a frame would pass 2147483647, an encoding cannot be used or a line
// cannot be converted into it. Throws the file failures.
Outcome Convert(const std::string& original_path, const std::string& new_path, const ConvertRequest& request);

}  // namespace krel
