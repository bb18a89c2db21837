// The generated test films and their truth, and how far found speech is from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "krel/media/speech.h"

namespace krel::test {

// The lengths of film.* and music.mkv, as make_test_films.sh makes them.
inline constexpr std::int64_t kFilmMs = 36000;
inline constexpr std::int64_t kMusicMs = 30000;

// The folder make_test_films.sh filled for this build.
std::string FilmPath(const std::string& name);

// A file name as a test's name: "film.ac3.ts" as "film_ac3_ts".
std::string TestName(std::string file);

// [start, end) in ms.
struct Interval {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// NAME.speech of the films' folder: where the film's sentences are spoken.
std::vector<Interval> SpokenTruth(const std::string& name);

// Found speech against the truth, in ms.
struct Agreement {
  double found = 0;           // of the truth's speech, the share covered by spans
  double right = 0;           // of the spans, the share within kSlackMs of a sentence
  std::int64_t sentences = 0;
  std::int64_t missed = 0;    // sentences that no span overlaps
  std::int64_t worst_start_ms = 0;  // the largest distance of a sentence's start from the nearest span start
  // The median of how much later than a sentence's start the nearest span
  // start is, and than its end the nearest span end: near 0 when the spans
  // are in the right place, whatever music does to a few of them.
  std::int64_t median_shift_ms = 0;
};
inline constexpr std::int64_t kSlackMs = 300;
Agreement Compare(const krel::media::Speech& speech, const std::vector<Interval>& truth);

}  // namespace krel::test
