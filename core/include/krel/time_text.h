// Times where frames are taken: what the user types ("2.5s", "-1.2s",
// "+0:01:02.300", "0:00:46.2"), held exactly as a decimal fraction of a
// second; the exact conversions between frames and milliseconds at a rate;
// and the clock of SubRip and WebVTT files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "krel/frame_mapping.h"
#include "krel/frame_rate.h"

namespace krel {

// A time as the user typed it: units / 10^decimals seconds.
struct TypedTime {
  WideInt units = 0;  // signed
  int decimals = 0;   // 0 to kMaxTimeDecimals
  bool clock = false; // typed as [H:]M:SS, not as seconds with an 's'
  char sign = 0;      // '+', '-' or 0, as typed
  std::string text;   // as typed
};

inline constexpr int kMaxTimeDecimals = 9;
// The largest whole number of seconds a time may hold: as many hours as a
// subtitle file's clock is read with (krel/subtitle_times.h).
inline constexpr std::int64_t kMaxTimeSeconds = 999999999LL * 3600 + 3599;

// Seconds with an 's' ("2.5s", "90s", "0.040s") or a clock [H:]M:SS
// ("0:00:46.2", "1:02.300", "0:00:46,200"): hours of any digit count,
// minutes and seconds of one or two digits up to 59 after a higher field,
// and a fraction of 1 to 9 digits after '.' (',' too in a clock). With
// signed_allowed a leading '+' or '-' is taken. Nothing for any other text:
// a whole number without 's' is a count of frames, not a time.
std::optional<TypedTime> ParseTypedTime(std::string_view text, bool signed_allowed);

// Whether a is a later time than b, exactly.
bool IsLater(const TypedTime& a, const TypedTime& b) noexcept;

// round(time * rate), halves up toward +infinity, exactly.
std::int64_t TimeToFrames(const TypedTime& time, Rate rate) noexcept;
// Whether time * rate is a whole number of frames.
bool IsWholeFrames(const TypedTime& time, Rate rate) noexcept;

// ms = round(frame * 1000 / rate) and frame = round(ms * rate / 1000),
// halves up, as exact fractions: a frame taken to milliseconds and back is
// the same frame at every rate up to 1000 fps.
// The milliseconds are exact for every frame and rate, up to about
// 4.6 * 10^21 at the slowest rate.
WideInt FrameToMs(std::int64_t frame, Rate rate) noexcept;
std::int64_t MsToFrame(std::int64_t ms, Rate rate) noexcept;
// Ticks of 1 / ticks_per_second seconds (a cue's times) to frames, the same way.
WideInt TicksToFrame(std::int64_t ticks, std::int64_t ticks_per_second, Rate rate) noexcept;

// Room for any clock WriteFileClock writes.
inline constexpr std::size_t kMaxFileClock = 32;
// "HH:MM:SS,mmm" for SubRip (separator ','), "HH:MM:SS.mmm" for WebVTT
// ('.'), ms >= 0; the hours take two digits or as many as they need.
// Returns the end of what it wrote.
char* WriteFileClock(char* out, WideInt ms, char separator) noexcept;
// The last time SubRip's two-digit hours can hold: 99:59:59,999.
inline constexpr std::int64_t kMaxSubRipMs = 100LL * 3600000 - 1;

}  // namespace krel
