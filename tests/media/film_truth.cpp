// Reading the films' truth and comparing found speech with it.
#include "film_truth.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace krel::test {

std::string FilmPath(const std::string& name) { return std::string(KREL_MEDIA_FILMS) + "/" + name; }

std::string TestName(std::string file) {
  std::replace(file.begin(), file.end(), '.', '_');
  return file;
}

std::vector<Interval> SpokenTruth(const std::string& name) {
  std::vector<Interval> truth;
  std::ifstream in(FilmPath(name + ".speech"));
  std::string text;
  for (Interval interval; in >> interval.start >> interval.end && std::getline(in, text);) truth.push_back(interval);
  return truth;
}

Agreement Compare(const krel::media::Speech& speech, const std::vector<Interval>& truth) {
  std::vector<Interval> found;
  const std::int64_t ms_per_tick = 1000 / speech.speech.ticks_per_second;
  for (const Span& span : speech.speech.spans) found.push_back({span.start * ms_per_tick, span.end * ms_per_tick});
  auto overlap = [](Interval a, Interval b) { return std::max<std::int64_t>(0, std::min(a.end, b.end) - std::max(a.start, b.start)); };

  Agreement agreement;
  std::int64_t spoken = 0, covered = 0, detected = 0, near = 0;
  std::vector<std::int64_t> distances;
  for (const Interval& sentence : truth) {
    ++agreement.sentences;
    spoken += sentence.end - sentence.start;
    std::int64_t here = 0, nearest = std::numeric_limits<std::int64_t>::max();
    for (const Interval& span : found) {
      here += overlap(sentence, span);
      nearest = std::min(nearest, std::abs(span.start - sentence.start));
    }
    covered += here;
    if (here == 0)
      ++agreement.missed;
    else
      distances.push_back(nearest);
  }
  for (const Interval& span : found) {
    detected += span.end - span.start;
    for (const Interval& sentence : truth) near += overlap(span, {sentence.start - kSlackMs, sentence.end + kSlackMs});
  }
  std::sort(distances.begin(), distances.end());
  if (!distances.empty()) {
    agreement.worst_start_ms = distances.back();
    agreement.median_start_ms = distances[distances.size() / 2];
  }
  agreement.found = spoken > 0 ? static_cast<double>(covered) / static_cast<double>(spoken) : 1;
  agreement.right = detected > 0 ? static_cast<double>(near) / static_cast<double>(detected) : 1;
  return agreement;
}

}  // namespace krel::test
