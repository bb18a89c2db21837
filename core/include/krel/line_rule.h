// The line rule: the shape of a well-formed subtitle line.
#pragma once

#include <string_view>

namespace krel {

// True exactly when the line is at least 5 bytes long and has the shape
//   "{" digits [ "}" "{" digits [ "}" text ] ]
// where digits are the bytes '0' to '9' and text is any bytes.
// Only the shape counts: no frame value is taken or compared.
bool IsValidLine(std::string_view line) noexcept;

// Which part of the rule a line breaks, the first in the line's order, for
// telling a user; None exactly when IsValidLine holds.
enum class LineRuleBreak {
  None,
  Blank,             // the line is empty
  NoOpeningBrace,    // its first byte is not "{"
  FirstGroup,        // a byte other than a digit or "}" in the first group
  NoSecondGroup,     // the first group's "}" is not followed by "{"
  SecondGroup,       // a byte other than a digit or "}" in the second group
  TooShort,          // the shape holds, but the line has fewer than 5 bytes
};
LineRuleBreak FindLineRuleBreak(std::string_view line) noexcept;

}  // namespace krel
