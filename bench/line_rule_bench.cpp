// Micro-benchmark of IsValidLine over realistic lines.
#include <benchmark/benchmark.h>

#include "krel/line_rule.h"
#include "sample_lines.h"

namespace {

// Arg: the percentage of malformed lines.
void BM_IsValidLine(benchmark::State& state) {
  // Both samples are built once, on the first run, and kept for every later run; an argument of 0
  // picks the clean one and any other argument picks the one with one percent malformed lines.
  static const auto clean = krel::bench::MakeSampleLines(1 << 14, 0);
  static const auto mixed = krel::bench::MakeSampleLines(1 << 14, 1);
  const auto& sample = state.range(0) == 0 ? clean : mixed;
  for (auto _ : state)
    for (std::string_view line : sample.lines) benchmark::DoNotOptimize(krel::IsValidLine(line));
  // Counts per iteration, so the report shows lines and bytes per second; the bytes leave out the
  // CR LF.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sample.lines.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sample.bytes));
}
BENCHMARK(BM_IsValidLine)->Arg(0)->Arg(1);

}  // namespace
