// The clock times of the time-based subtitle formats, read exactly in whole
// ticks: milliseconds for SubRip and WebVTT, centiseconds for ASS/SSA.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace krel {

// Every reader is as lenient as players are: ',' or '.' before the fraction,
// hours of any digit count (leading zeros included, up to kMaxClockHours),
// minutes and seconds of one or two digits up to 59. The fraction is a
// decimal fraction of a second, so "1,5" is 1500 ms and "1,05" 1050 ms.
// Nothing for any other text: no blank, sign or other byte is taken.
inline constexpr std::int64_t kMaxClockHours = 999999999;

// H:MM:SS,mmm with one to three fraction digits; milliseconds.
std::optional<std::int64_t> ParseSubRipTime(std::string_view text) noexcept;
// [H:]MM:SS.mmm, the hours optional; milliseconds.
std::optional<std::int64_t> ParseVttTime(std::string_view text) noexcept;
// H:MM:SS.cc with one or two fraction digits; centiseconds.
std::optional<std::int64_t> ParseAssTime(std::string_view text) noexcept;

// A cue's start and end as its timing line gives them, in ticks.
struct TimeRange {
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

// "START --> END" with blanks (spaces, tabs) of any count around each part,
// none needed around the arrow; after END and a blank anything may follow
// (SubRip's X1:... coordinates, WebVTT's cue settings).
std::optional<TimeRange> ParseSubRipTimeLine(std::string_view line) noexcept;
std::optional<TimeRange> ParseVttTimeLine(std::string_view line) noexcept;

}  // namespace krel
