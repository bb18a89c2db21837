// Printable bytes.
#include "support/files.h"

#include <cstdio>

namespace krel::fuzz {

// Printable ASCII passes except the backslash, which becomes \x5C like every other byte, so
// "a\n\\" reads "a\x0A\x5C" without ambiguity.
std::string Escaped(std::string_view bytes, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  // Past limit, the total size is appended so a cut message still shows how much input there was.
  if (bytes.size() > limit) text += "... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

}  // namespace krel::fuzz
