// Reading the films' truth and comparing found speech with it.
#include "film_truth.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace krel::test {

// Joins the films' folder, fixed at build time as KREL_MEDIA_FILMS, to the name with a "/".
std::string FilmPath(const std::string& name) { return std::string(KREL_MEDIA_FILMS) + "/" + name; }

std::string TestName(std::string file) {
  std::replace(file.begin(), file.end(), '.', '_');
  return file;
}

std::vector<Interval> SpokenTruth(const std::string& name) {
  std::vector<Interval> truth;
  std::ifstream in(FilmPath(name + ".speech"));
  std::string text;
  // Each line gives start and end in ms; the rest of the line is discarded, and reading stops at
  // the first line whose two numbers do not parse, so a missing file gives no intervals.
  for (Interval interval; in >> interval.start >> interval.end && std::getline(in, text);) truth.push_back(interval);
  return truth;
}

Agreement Compare(const krel::media::Speech& speech, const std::vector<Interval>& truth) {
  std::vector<Interval> found;
  // Spans count in ticks; at 100 ticks a second each tick is 10 ms.
  const std::int64_t ms_per_tick = 1000 / speech.speech.ticks_per_second;
  for (const Span& span : speech.speech.spans) found.push_back({span.start * ms_per_tick, span.end * ms_per_tick});
  // The length two intervals share, 0 when apart: [100,300) and [250,400) share 50.
  auto overlap = [](Interval a, Interval b) { return std::max<std::int64_t>(0, std::min(a.end, b.end) - std::max(a.start, b.start)); };

  Agreement agreement;
  std::int64_t spoken = 0, covered = 0, detected = 0, near = 0;
  std::vector<std::int64_t> shifts;
  // Signed distance from at to the closest found start or end, positive when that span is later;
  // with no spans it stays at the int64 maximum.
  auto nearest = [&](std::int64_t at, std::int64_t Interval::*end) {
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const Interval& span : found)
      if (std::abs(span.*end - at) < std::abs(best)) best = span.*end - at;
    return best;
  };
  for (const Interval& sentence : truth) {
    ++agreement.sentences;
    spoken += sentence.end - sentence.start;
    std::int64_t here = 0;
    for (const Interval& span : found) here += overlap(sentence, span);
    covered += here;
    // A missed sentence gives no shifts and leaves worst_start_ms alone.
    if (here == 0) {
      ++agreement.missed;
      continue;
    }
    std::int64_t start_shift = nearest(sentence.start, &Interval::start);
    agreement.worst_start_ms = std::max(agreement.worst_start_ms, std::abs(start_shift));
    shifts.push_back(start_shift);
    shifts.push_back(nearest(sentence.end, &Interval::end));
  }
  for (const Interval& span : found) {
    detected += span.end - span.start;
    // Each sentence is widened by kSlackMs on both sides.
    for (const Interval& sentence : truth) near += overlap(span, {sentence.start - kSlackMs, sentence.end + kSlackMs});
  }
  std::sort(shifts.begin(), shifts.end());
  // With an even count this takes the upper middle: of 4 shifts, index 2.
  if (!shifts.empty()) agreement.median_shift_ms = shifts[shifts.size() / 2];
  agreement.found = spoken > 0 ? static_cast<double>(covered) / static_cast<double>(spoken) : 1;
  agreement.right = detected > 0 ? static_cast<double>(near) / static_cast<double>(detected) : 1;
  return agreement;
}

}  // namespace krel::test
