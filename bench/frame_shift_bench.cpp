// Micro-benchmarks of ShiftLine, as a string and appended to a line list.
#include <benchmark/benchmark.h>

#include "krel/frame_shift.h"
#include "sample_lines.h"

namespace {

const krel::bench::SampleLines& Clean() {
  static const auto sample = krel::bench::MakeSampleLines(1 << 14, 0);
  return sample;
}

void BM_ShiftLine(benchmark::State& state) {
  const auto& sample = Clean();
  for (auto _ : state)
    for (std::string_view line : sample.lines) benchmark::DoNotOptimize(krel::ShiftLine(line, -150));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sample.lines.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sample.bytes));
}
BENCHMARK(BM_ShiftLine);

// What Generate does with each line: shifted straight into the output list.
// A fresh list every 64 rounds keeps the memory bounded.
void BM_AppendShiftedLine(benchmark::State& state) {
  const auto& sample = Clean();
  krel::LineList output;
  int rounds = 0;
  for (auto _ : state) {
    if (++rounds == 64) {
      state.PauseTiming();
      output = krel::LineList();
      rounds = 0;
      state.ResumeTiming();
    }
    for (std::string_view line : sample.lines) krel::AppendShiftedLine(output, line, -150);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sample.lines.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sample.bytes));
}
BENCHMARK(BM_AppendShiftedLine);

}  // namespace
