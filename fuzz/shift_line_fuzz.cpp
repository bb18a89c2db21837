// ShiftLine, and the shifting into a line list, against the step-by-step
// model that computes in 64 bits. The input is a 4-byte offset, then the line.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "krel/frame_shift.h"
#include "krel/line_list.h"
#include "krel/line_rule.h"
#include "models/reference_rule.h"
#include "models/reference_shift.h"
#include "support/files.h"
#include "support/require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t bits = 0;
  std::memcpy(&bits, data, 4);
  const auto offset = static_cast<std::int32_t>(bits);
  const std::string_view line(reinterpret_cast<const char*>(data) + 4, size - 4);
  const bool valid = krel::model::ReferenceIsValidLine(line);
  KREL_REQUIRE(krel::IsValidLine(line) == valid, "IsValidLine(" + krel::fuzz::Escaped(line) + ")");
  if (!valid) return 0;  // only well-formed lines are ever shifted

  const std::string want = krel::model::ReferenceShiftLine(line, offset);
  const std::string got = krel::ShiftLine(line, offset);
  const std::string context = krel::fuzz::Escaped(line) + " by " + std::to_string(offset);
  KREL_REQUIRE(got == want, "ShiftLine(" + context + ")\n  expected: " + krel::fuzz::Escaped(want) +
                                "\n  got:      " + krel::fuzz::Escaped(got));

  // Built in place after a line already there, as Generate builds its list.
  krel::LineList list;
  list.Append("{1}{2}x");
  krel::AppendShiftedLine(list, line, offset);
  KREL_REQUIRE(list.Count() == 2 && list.Text() == "{1}{2}x\r\n" + want + "\r\n",
               "AppendShiftedLine(" + context + ") gave " + krel::fuzz::Escaped(list.Text()));
  return 0;
}
