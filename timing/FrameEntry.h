// What the tools' fields take where a frame is asked for: frames, or a time
// ("2.5s", "-0:01:02.300") made frames at the file's rate as krel-cli makes
// them. The one place a typed frame is read.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "krel/frame_rate.h"
#include "krel/time_text.h"

namespace krel::timing {

// What a field read: its frames, or why the text cannot be taken.
struct FrameEntry {
  std::optional<std::int64_t> frames;
  std::string problem;             // when frames is nothing
  std::optional<TypedTime> time;   // typed as a time
  std::string note;                // then how it became frames: "2.5s is 62 frames at 25 fps"
};

// A whole number of frames with an optional sign, within -2147483648 to
// 2147483647, or a signed time at rate; blanks around it are allowed.
// field names the field in the problem ("The offset").
FrameEntry ReadFrameOffset(const QString& text, std::optional<Rate> rate, std::string_view field);
// A frame number, 0 to 2147483647, or a time as the frame it falls in.
FrameEntry ReadFrameNumber(const QString& text, std::optional<Rate> rate, std::string_view field);
// A length, 0 to 2147483647 frames, or a time as a count of frames.
FrameEntry ReadFrameLength(const QString& text, std::optional<Rate> rate, std::string_view field);
// A line number from 1.
std::optional<std::int64_t> ReadLineNumber(const QString& text);

}  // namespace krel::timing
