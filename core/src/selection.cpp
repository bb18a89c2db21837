// Parsing of the selection ranges.
#include "krel/selection.h"

#include "krel/decimal_number.h"

namespace krel {
namespace {

// Empty digits give the fallback without any range check. A negative highest refuses every number,
// since it cannot serve as ParseDigits' unsigned limit, and a value below lowest is refused too.
std::optional<std::int64_t> Bound(std::string_view digits, std::int64_t fallback, std::int64_t lowest,
                                  std::int64_t highest) {
  if (digits.empty()) return fallback;
  if (highest < 0) return std::nullopt;
  const std::optional<std::uint64_t> value = ParseDigits(digits, static_cast<std::uint64_t>(highest));
  if (!value || static_cast<std::int64_t>(*value) < lowest) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

}  // namespace

std::optional<NumberRange> ParseNumberRange(std::string_view text, std::int64_t lowest,
                                            std::int64_t highest) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    if (text.empty()) return std::nullopt;
    auto n = Bound(text, lowest, lowest, highest);
    if (!n) return std::nullopt;
    return NumberRange{*n, *n};
  }
  // An end left out takes lowest or highest: with lowest 1 and highest 100, "5-" gives 5..100,
  // "-5" gives 1..5, and "7" gives 7..7.
  if (text.size() == 1) return std::nullopt;  // "-" alone leaves out both ends
  auto first = Bound(text.substr(0, dash), lowest, lowest, highest);
  auto last = Bound(text.substr(dash + 1), highest, lowest, highest);
  // A reversed range such as "9-3" is refused rather than swapped.
  if (!first || !last || *first > *last) return std::nullopt;
  return NumberRange{*first, *last};
}

}  // namespace krel
