// ShiftLine, and the shifting into a line list, against the step-by-step
// model that computes in 64 bits. The input is a 4-byte offset, then a line,
// which is shifted as it stands and made into a well-formed line of its bytes.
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

namespace {

// A line of one of the three well-formed shapes built from the input's bytes:
// numbers of every length up to 31 digits, with any leading zeros, come up
// far more often than mutations of raw lines make them.
std::string BuiltLine(std::string_view bytes) {
  if (bytes.size() < 2) return "{}{}x";
  const auto shape = static_cast<unsigned char>(bytes[0]) >> 5;
  std::size_t first = static_cast<unsigned char>(bytes[0]) & 31u;
  std::size_t second = static_cast<unsigned char>(bytes[1]) & 31u;
  bytes.remove_prefix(2);
  auto digits = [&](std::size_t n) {
    std::string d;
    for (; n > 0 && !bytes.empty(); --n, bytes.remove_prefix(1))
      d += static_cast<char>('0' + static_cast<unsigned char>(bytes[0]) % 10);
    return d;
  };
  if (shape == 0) return "{" + digits(first + 4);          // {D
  std::string line = "{" + digits(first) + "}{" + digits(second);
  if (shape == 1) return line;                             // {D1}{D2
  return line + "}" + std::string(bytes);                  // {D1}{D2}T
}

void CheckShift(std::string_view line, std::int32_t offset) {
  const bool valid = krel::model::ReferenceIsValidLine(line);
  KREL_REQUIRE(krel::IsValidLine(line) == valid, "IsValidLine(" + krel::fuzz::Escaped(line) + ")");
  if (!valid) return;  // only well-formed lines are ever shifted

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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t bits = 0;
  std::memcpy(&bits, data, 4);
  const auto offset = static_cast<std::int32_t>(bits);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  CheckShift(rest, offset);
  CheckShift(BuiltLine(rest), offset);
  return 0;
}
