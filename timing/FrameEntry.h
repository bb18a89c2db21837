// What the tools' fields take where a frame is asked for. The one place a
// typed frame is read, so that times ("2.5s", "0:00:46.200") join every
// field at once when the core reads them.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "krel/frame_rate.h"

namespace krel::timing {

// A whole number of frames with an optional sign, within -2147483648 to
// 2147483647; blanks around it are allowed. rate is the file's, for a time.
//
// Times plug in here: once the core parses "2.5s" and "0:00:46.200" (the
// times that krel-cli takes wherever it takes frames), a text that is no
// whole number is read as a time at rate and rounded to a frame as krel-cli
// rounds it, and the fields' hints mention times.
std::optional<std::int64_t> ReadFrameOffset(const QString& text, std::optional<Rate> rate);
// The same for a frame number: 0 to 2147483647, no sign.
std::optional<std::int32_t> ReadFrameNumber(const QString& text, std::optional<Rate> rate);
// A line number from 1.
std::optional<std::int64_t> ReadLineNumber(const QString& text);

}  // namespace krel::timing
