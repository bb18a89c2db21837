// The number held by the text of a spin field, and its limits.
#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

namespace krel {

// The number a spin field's text holds, or nothing. Taken are: leading blanks,
// an optional '+' or '-', and decimal digits within the signed 32-bit range;
// or, after the blanks and without a sign, '$', 'x', 'X', "0x" or "0X" and
// hexadecimal digits up to FFFFFFFF, as a 32-bit two's-complement value.
// Any other text holds nothing: empty, a lone sign, a decimal separator,
// blanks after the digits, a number beyond 32 bits.
std::optional<std::int32_t> ReadSpinNumber(QStringView text) noexcept;

// value brought into [min, max]; wide enough for a sum of two 32-bit numbers.
std::int32_t ClampSpinNumber(std::int64_t value, std::int32_t min,
                             std::int32_t max) noexcept;

}  // namespace krel
