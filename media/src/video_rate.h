// The video's frame rate from FFmpeg's guess, as Krel takes rates.
#pragma once

#include <cstdint>
#include <optional>

#include "krel/frame_rate.h"

namespace krel::media {

// num/den snapped to the common rate within 0.01 % of it (24000/1001, 24,
// 25, 30000/1001, 30, 50, 60000/1001, 60), else reduced as it is; nothing
// when it is no rate (not above 0, or above kMaxRate) or a term of the
// reduced fraction is above 2147483647, as a typed rate would be refused.
std::optional<Rate> SnapRate(std::int64_t num, std::int64_t den);

}  // namespace krel::media
