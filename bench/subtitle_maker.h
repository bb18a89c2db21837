// Deterministic subtitle text for the benchmarks: realistic lines, optionally
// with a share of malformed ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krel::bench {

class SubtitleMaker {
 public:
  // malformed_percent of the lines (0 to 100) break the line rule.
  explicit SubtitleMaker(double malformed_percent = 0, std::uint64_t seed = 1);

  // Appends one line and its CR LF to out.
  void AppendLine(std::string& out);

 private:
  std::uint64_t Next();                      // splitmix64
  std::uint32_t Below(std::uint32_t bound);  // uniform enough in [0, bound)
  void AppendText(std::string& out);
  void AppendSubtitle(std::string& out, std::string_view before, std::int64_t start,
                      std::string_view between, std::int64_t end);
  void AppendMalformed(std::string& out);

  std::uint64_t state_;
  std::uint64_t malformed_threshold_;  // out of 2^32
  std::int64_t frame_ = 0;
};

}  // namespace krel::bench
