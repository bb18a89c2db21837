// The range of a frame number: a frame group holds a 32-bit signed value,
// and no command writes one beyond it.
#pragma once

#include <cstdint>

namespace krel {

inline constexpr std::int32_t kMaxFrameNumber = 2147483647;

}  // namespace krel
