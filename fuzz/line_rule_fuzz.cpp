// IsValidLine against the pattern form of the line rule.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "krel/line_rule.h"
#include "models/reference_rule.h"
#include "support/files.h"
#include "support/require.h"

// Each input is taken whole as one line, so any CR, LF or zero byte in it reaches both the real
// rule and the model.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const bool want = krel::model::ReferenceIsValidLine(line);
  // The escaped line in the message shows bytes that would not print.
  KREL_REQUIRE(krel::IsValidLine(line) == want,
               "IsValidLine(" + krel::fuzz::Escaped(line) + ") should be " + (want ? "true" : "false"));
  return 0;
}
