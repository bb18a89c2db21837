// When text is on screen or people speak: spans of exact time, the input of
// the aligner whatever the reference was (a subtitle file or a film's sound).
#pragma once

#include <cstdint>
#include <vector>

namespace krel {

// [start, end) in ticks of 1 / ticks_per_second seconds. Exact: SubRip and
// WebVTT times are milliseconds (1000 ticks a second), ASS centiseconds (100),
// a frame-based file at num/den fps counts frame * den ticks at num a second,
// and speech comes in 10 ms windows (100).
struct Span {
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

struct Timeline {
  std::int64_t ticks_per_second = 1000;
  std::vector<Span> spans;  // in the order read; they may overlap or run backwards
};

}  // namespace krel
