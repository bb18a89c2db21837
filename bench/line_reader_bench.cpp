// Micro-benchmarks of the line reader at several block sizes, beside a plain
// read() of the same file through a buffer of the same size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "krel/line_reader.h"
#include "sample_lines.h"

namespace {

constexpr std::size_t kFileBytes = std::size_t{64} << 20;

// Arg: the block size in bytes.
void BM_LineReader(benchmark::State& state) {
  const std::string& path = krel::bench::SampleFile(kFileBytes);
  const auto block = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    krel::LineReader reader(path, block);
    std::size_t lines = 0;
    while (!reader.AtEnd()) {
      benchmark::DoNotOptimize(reader.ReadLine().data());
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_LineReader)->RangeMultiplier(4)->Range(4 << 10, 4 << 20)->Unit(benchmark::kMillisecond);

// The floor under the reader: the same file read() block by block.
void BM_PlainRead(benchmark::State& state) {
  const std::string& path = krel::bench::SampleFile(kFileBytes);
  const auto block = static_cast<std::size_t>(state.range(0));
  std::unique_ptr<char[]> buffer(new char[block]);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (read(fd, buffer.get(), block) > 0) benchmark::ClobberMemory();
    close(fd);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_PlainRead)->RangeMultiplier(4)->Range(4 << 10, 4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
