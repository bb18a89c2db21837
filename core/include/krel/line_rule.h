// The line rule: the shape of a well-formed subtitle line.
#pragma once

#include <string_view>

namespace krel {

// True exactly when the line is at least 5 bytes long and has the shape
//   "{" digits [ "}" "{" digits [ "}" text ] ]
// where digits are the bytes '0' to '9' and text is any bytes.
// Only the shape counts: no frame value is taken or compared.
bool IsValidLine(std::string_view line) noexcept;

}  // namespace krel
