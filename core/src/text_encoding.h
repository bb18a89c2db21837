// The one seam to the system's character set conversion: the C library's
// iconv where the build has it; a build without it (mingw-w64) converts no
// encodings and says so.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace krel::detail {

class TextEncoding {
 public:
  virtual ~TextEncoding() = default;

  // Whether this build converts encodings at all.
  static bool Available() noexcept;

  // From one encoding to another; nothing, with the reason, when this build
  // converts none, the system knows no such encoding, or the encoding does
  // not keep ASCII as it is (the structure of a subtitle file is ASCII).
  static std::unique_ptr<TextEncoding> Open(const std::string& from, const std::string& to, std::string& reason);

  // Replaces out with the text converted; false when a byte cannot be
  // converted, or the text ends inside a character.
  virtual bool Convert(std::string_view text, std::string& out) = 0;
};

// Whether the name stands for UTF-8: "UTF-8" or "UTF8" in any case.
bool IsUtf8Name(std::string_view name) noexcept;

}  // namespace krel::detail
