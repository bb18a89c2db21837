// When a subtitle line overlaps the one before it or starts before it: the
// one rule of info, its lists and convert.
#pragma once

#include <cstdint>
#include <optional>

namespace krel::detail {

class SubtitleOrder {
 public:
  struct Seen {
    bool overlaps = false;      // starts before the previous line ends
    bool out_of_order = false;  // starts before the previous line starts
  };
  // The next subtitle line with a readable start; end is nothing when it
  // cannot be read.
  Seen Next(std::int64_t start, std::optional<std::int64_t> end) noexcept {
    const Seen seen{last_start_ && last_end_ && start < *last_end_, last_start_ && start < *last_start_};
    last_start_ = start;
    last_end_ = end;
    return seen;
  }

 private:
  std::optional<std::int64_t> last_start_, last_end_;
};

}  // namespace krel::detail
