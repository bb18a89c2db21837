// What every build knows of encodings.
#include "text_encoding.h"

#include "text_blanks.h"

namespace krel::detail {

bool IsUtf8Name(std::string_view name) noexcept { return EqualsNoCase(name, "utf-8") || EqualsNoCase(name, "utf8"); }

}  // namespace krel::detail
