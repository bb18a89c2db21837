// The line rule as a pattern, matched left to right.
#include "models/reference_rule.h"

#include <cstddef>

namespace krel::model {

bool ReferenceIsValidLine(std::string_view line) {
  if (line.size() < 5) return false;
  std::size_t at = 0;
  auto eat = [&](char c) {
    if (at == line.size() || line[at] != c) return false;
    ++at;
    return true;
  };
  auto digits = [&] {
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  };
  auto done = [&] { return at == line.size(); };

  if (!eat('{')) return false;
  digits();
  if (done()) return true;  // "{" digits
  if (!eat('}') || !eat('{')) return false;
  digits();
  if (done()) return true;  // "{" digits "}" "{" digits
  return eat('}');          // ... "}" text, where text is anything
}

}  // namespace krel::model
