// A 128-bit value in decimal, for the reasons and notes that name one.
#pragma once

#include <string>

#include "krel/frame_mapping.h"

namespace krel::detail {

// Written from its last digit backwards.
inline std::string WideDecimal(WideInt v) {
  char text[41];  // 39 digits and a sign
  char* p = text + sizeof text;
  const bool negative = v < 0;
  do {
    const int digit = static_cast<int>(v % 10);
    *--p = static_cast<char>('0' + (digit < 0 ? -digit : digit));
    v /= 10;
  } while (v != 0);
  if (negative) *--p = '-';
  return std::string(p, static_cast<std::size_t>(text + sizeof text - p));
}

}  // namespace krel::detail
