// ShiftLine over a table: shifts of ordinary lines, the wrap-around at both ends,
// numbers too large to count, and the two shapes without a closing brace.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "krel/frame_shift.h"
#include "krel/line_list.h"

namespace krel {
namespace {

using test::Bytes;

struct ShiftCase {
  const char* name;
  std::string line;
  std::int32_t offset;
  std::string shifted;
};

constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;

std::vector<ShiftCase> ShiftCases() {
  const std::string nines300(300, '9');
  const std::string text1000(1000, 't');
  return {
      // Ordinary lines.
      {"Ordinary", "{100}{200}Hello|World", 25, "{125}{225}Hello|World"},
      {"OrdinaryBackwards", "{100}{200}Hello|World", -150, "{-50}{50}Hello|World"},
      {"LeadingZeros", "{0010}{20}x", 25, "{35}{45}x"},
      {"FourteenDigitsSmallValue", "{00000000000123}{5}y", -150, "{-27}{-145}y"},
      {"EmptyGroupsAreMinusOne", "{}{}x", 25, "{24}{24}x"},
      {"EmptySecondGroup", "{1}{}z", 25, "{26}{24}z"},
      {"EmptyText", "{5}{6}", 25, "{30}{31}"},
      {"BracesInText", "{1}{2}a{b}c", 25, "{26}{27}a{b}c"},
      {"WrapAndTooLarge", "{2147483647}{2147483648}x", 25, "{-2147483624}{24}x"},
      {"SecondGroupOpen", "{10}{20", 25, "{35}{24}20"},
      {"NoClosingBrace", "{1234", 25, "{24}{24}1234"},
      // Wrap-around at both ends, never clamped.
      {"WrapAboveMax", "{2147483647}{0}x", 1, "{-2147483648}{1}x"},
      {"DownToMin", "{0}{1}x", kMin, "{-2147483648}{-2147483647}x"},
      {"WrapBelowMin", "{}{}x", kMin, "{2147483647}{2147483647}x"},
      {"MaxPlusMax", "{2147483647}{2147483647}x", kMax, "{-2}{-2}x"},
      {"EndBelowStart", "{10}{5}x", -7, "{3}{-2}x"},
      // Values: any number of digits and zeros; above 2147483647 it is -1.
      {"TwentyDigits", "{12345678901234567890}{5}x", 1, "{0}{6}x"},
      {"JustAboveMax", "{2147483648}{1}x", 1, "{0}{2}x"},
      {"TenNines", "{9999999999}{1}x", 1, "{0}{2}x"},
      {"MaxAfterManyZeros", "{000000000000000000002147483647}{0000000000000000000000}x", 1,
       "{-2147483648}{1}x"},
      {"ZeroIsWrittenAsZero", "{25}{0}x", -25, "{0}{-25}x"},
      // The open shapes.
      {"SecondGroupOpenEmpty", "{12}{", 25, "{37}{24}"},
      {"FirstEmptySecondOpen", "{}{12", 25, "{24}{24}12"},
      {"LongSecondGroupOpen", "{5}{99999999999999", 25, "{30}{24}99999999999999"},
      {"ThreeHundredNines", "{" + nines300, 25, "{24}{24}" + nines300},
      // The text is copied byte for byte, however long.
      {"ClosingBracesInText", "{1}{2}}}}", 25, "{26}{27}}}}"},
      {"GroupsInText", "{1}{2}{3}{4}", 25, "{26}{27}{3}{4}"},
      {"BytesInText", Bytes("{1}{2}\0\x1A\x7F\xE9\xFF|"), 25, Bytes("{26}{27}\0\x1A\x7F\xE9\xFF|")},
      {"LongText", "{1}{2}" + text1000, 25, "{26}{27}" + text1000},
  };
}

class Shift : public testing::TestWithParam<ShiftCase> {};

TEST_P(Shift, GivesTheShiftedLine) {
  const ShiftCase& c = GetParam();
  EXPECT_EQ(ShiftLine(c.line, c.offset), c.shifted);
  // Built in place in a line list it is the same line.
  LineList output;
  AppendShiftedLine(output, c.line, c.offset);
  EXPECT_EQ(output.Text(), c.shifted + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, Shift, testing::ValuesIn(ShiftCases()),
                         [](const testing::TestParamInfo<ShiftCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace krel
