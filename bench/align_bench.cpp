// Micro-benchmarks of the aligner on a two-hour film: 1,500 subtitle lines
// against a reference of 1,500 cues in milliseconds, 20 % of them missing
// and 10 % extra, searched over the default list of rate changes and
// +-300 s; with splits, the film has a cut of 40 s after line 600.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "krel/aligner.h"
#include "krel/frame_mapping.h"

namespace {

using krel::AlignLine;
using krel::Span;

struct Film {
  std::vector<AlignLine> lines;
  krel::Timeline reference{1000, {}};
};

const Film& TwoHours() {
  static const Film film = [] {
    Film f;
    std::mt19937 random(1);
    auto ms = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::int64_t at = 10000;
    for (std::int64_t i = 0; i < 1500; ++i) {
      const std::int64_t start = at, end = start + ms(1000, 4000);
      at = end + ms(300, 5000);
      if (ms(0, 99) >= 20) f.reference.spans.push_back({start, end});
      if (ms(0, 99) < 10) f.reference.spans.push_back({end + 100, end + 600});
      const std::int64_t moved = i >= 600 ? 40000 : 0;  // the cut: later lines come 40 s late
      f.lines.push_back({i + 1, static_cast<std::int32_t>((start + moved) / 40 - 300),
                         static_cast<std::int32_t>((end + moved) / 40 - 300)});
    }
    return f;
  }();
  return film;
}

void Run(benchmark::State& state, bool splits) {
  const Film& film = TwoHours();
  const krel::AlignOptions options{{25, 1}, krel::CommonRateRatios(), 300000, splits, std::nullopt};
  for (auto _ : state) benchmark::DoNotOptimize(krel::Align(film.lines, film.reference, options));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(film.lines.size()));
}

void BM_AlignTwoHourFilm(benchmark::State& state) { Run(state, false); }
void BM_AlignTwoHourFilmWithSplits(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_AlignTwoHourFilm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlignTwoHourFilmWithSplits)->Unit(benchmark::kMillisecond);

}  // namespace
