// A model of ShiftLine that follows its steps literally, counting positions
// from 1, and computes in 64 bits with the 32-bit wrap made explicit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krel::model {

// The shifted line of a line that keeps the line rule.
std::string ReferenceShiftLine(std::string_view line, std::int32_t offset);

}  // namespace krel::model
