// Times as the user types them, plainly: the text read one character at a
// time, its value a fraction of a second, its frames rounded half up, and
// the note that tells them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "models/reference_numbers.h"

namespace krel::model {

struct ReferenceTime {
  Fraction seconds;   // signed
  bool clock = false;
  char sign = 0;      // as typed
  std::string text;
};

// "2.5s", "-0:00:01.040", "1:02.3" ...; a sign only where signed_allowed.
std::optional<ReferenceTime> ReadReferenceTime(std::string_view text, bool signed_allowed);

// round(time * rate), halves up.
Big TimeFrames(const ReferenceTime& time, Fraction rate);

// "X is N frames at R fps[, T]", or for a place "X is frame N at R fps[, T]".
std::string TimeNote(const ReferenceTime& time, Big frames, Fraction rate, bool place);

}  // namespace krel::model
