// A build without iconv, such as the mingw-w64 one: no encoding is converted.
#include "krel/messages.h"
#include "text_encoding.h"

namespace krel::detail {

bool TextEncoding::Available() noexcept { return false; }

std::unique_ptr<TextEncoding> TextEncoding::Open(const std::string&, const std::string&, std::string& reason) {
  reason = kNoEncodingsReason;
  return nullptr;
}

}  // namespace krel::detail
