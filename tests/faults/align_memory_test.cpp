// The aligner under a limit of its address space: a long list of ratios over
// a wide search keeps a bounded share of their curves, not one each.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "krel/aligner.h"
#include "krel/frame_mapping.h"
#include "sanitizers.h"

namespace krel {
namespace {

// The address space in use now, in bytes; nothing where /proc does not tell.
std::optional<rlim_t> AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
  return std::nullopt;
}

// 200 ratios over 3,000 s either way at 25 fps: 600 KB a curve, 120 MB had
// each been kept. The run must fit in 48 MiB more than the test already uses.
TEST(AlignerMemory, ManyRatiosFitInABoundedSpace) {
  if (test::kAddressSanitizer) GTEST_SKIP() << "under AddressSanitizer";
  const Rate pal{25, 1};
  std::vector<AlignLine> lines;
  Timeline reference{1000, {}};
  for (std::int32_t i = 0, at = 250; i < 300; ++i) {
    const std::int32_t length = 30 + (i * 37 + (i * i) % 23) % 60;
    lines.push_back({i + 1, at, at + length});
    reference.spans.push_back({(at + 500) * 40, (at + length + 500) * 40});  // 20 s later
    at += length + 10 + (i * 53 + (i * i) % 31) % 100;
  }
  AlignOptions options;
  options.rate = pal;
  options.max_offset_ms = 3000000;
  for (std::int64_t k = 1; k <= 100; ++k) {
    const Rate to{2500 + 2 * k + 1, 100};
    options.ratios.push_back({pal, to, "25", std::to_string(to.num)});
    options.ratios.push_back({to, pal, std::to_string(to.num), "25"});
  }
  const std::string found = test::InChild([&] {
    const std::optional<rlim_t> used = AddressSpaceInUse();
    if (!used) return std::string("no /proc/self/status");
    const rlimit limit{*used + (rlim_t{48} << 20), *used + (rlim_t{48} << 20)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit failed");
    try {
      const std::optional<Alignment> alignment = Align(lines, reference, options);
      if (!alignment) return std::string("nothing aligned");
      return std::string(alignment->clear ? "clear" : "not clear") + " at " +
             std::to_string(alignment->runs.front().offset) +
             (alignment->ratios[alignment->ratio].IsOne() ? "" : " with a rate change");
    } catch (const std::bad_alloc&) {
      return std::string("out of memory");
    }
  });
  if (found == "no /proc/self/status") GTEST_SKIP() << found;
  EXPECT_EQ(found, "clear at 500");
}

}  // namespace
}  // namespace krel
