// IsValidLine over a table of lines, each shown byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bytes.h"
#include "krel/line_rule.h"

namespace krel {
namespace {

using test::Bytes;

struct RuleCase {
  const char* name;
  std::string line;
  bool valid;
};

std::vector<RuleCase> RuleCases() {
  const std::string nines300(300, '9');
  const std::string twenty(20, '1');
  return {
      // Shorter than 5 bytes never passes.
      {"Empty", "", false},
      {"OneBrace", "{", false},
      {"TwoEmptyGroups", "{}{}", false},
      {"FourBytesOpenSecond", "{1}{", false},
      {"FourBytesSecondDigit", "{}{1", false},
      {"FourBytesDigitsOnly", "{123", false},
      // The shortest lines that pass, and empty texts.
      {"ShortestPassing", "{}{}x", true},
      {"EmptyText", "{1}{2}", true},
      {"EmptyTextLongerNumbers", "{100}{200}", true},
      {"Zeros", "{0}{0}", true},
      {"Ordinary", "{100}{200}Hello", true},
      // The second group without its closing brace.
      {"SecondOpenEmpty", "{12}{", true},
      {"SecondOpen", "{10}{20", true},
      {"SecondOpenOther", "{12}{34", true},
      {"FirstEmptySecondOpen", "{}{12", true},
      // No closing brace at all: "{" and at least four digits.
      {"DigitsOnly", "{1234", true},
      {"ThreeHundredNines", "{" + nines300, true},
      {"DigitsOnlyThenLetter", "{1234x", false},
      // What follows the first group must open the second.
      {"NothingAfterFirst", "{123}", false},
      {"LetterAfterFirst", "{12}x", false},
      {"LetterThenBrace", "{1}x}", false},
      {"LetterDigitBrace", "{1}x2}", false},
      {"ClosingBraces", "{}}}}", false},
      {"TextBetweenGroups", "{1}x{2}", false},
      // After the second group anything may follow.
      {"BracesInText", "{1}{2}text {with} braces", true},
      {"ClosingBracesInText", "{1}{2}}}}", true},
      {"MoreGroupsInText", "{1}{2}{3}{4}", true},
      {"HighAndNulInText", Bytes("{1}{2}\x7F\xFF\0"), true},
      {"AccentedText", Bytes("{1}{2}caf\xE9 \xC3\xA9"), true},
      {"TwentyDigitFirstGroup", "{" + twenty + "}{1}x", true},
      {"LongText", "{1}{2}" + std::string(1000, 't'), true},
      // Signs, blanks and tabs are not digits.
      {"MinusFirst", "{-1}{2}x", false},
      {"PlusFirst", "{+1}{2}x", false},
      {"MinusSecond", "{1}{-2}x", false},
      {"BlankBeforeFirstDigits", "{ 1}{2}x", false},
      {"BlankAfterFirstDigits", "{1 }{2}x", false},
      {"BlankBeforeSecondDigits", "{1}{ 2}x", false},
      {"BlankAfterSecondDigits", "{1}{2 }x", false},
      {"TabInGroup", "{1\t}{2}x", false},
      {"BlankBetweenGroups", "{1} {2}x", false},
      {"TabBetweenGroups", "{1}\t{2}x", false},
      // The first byte must be "{".
      {"LeadingBlank", " {1}{2}x", false},
      {"LeadingTab", "\t{1}{2}x", false},
      {"Utf8ByteOrderMark", Bytes("\xEF\xBB\xBF{1}{2}x"), false},
      {"Utf16ByteOrderMark", Bytes("\xFF\xFE{1}{2}x"), false},
      {"ClosingBraceFirst", "}{1}{2}x", false},
      {"Parentheses", "(1)(2)x", false},
      {"Brackets", "[1][2]x", false},
      // Only 0x30 to 0x39 are digits.
      {"SuperscriptOneInFirst", Bytes("{\xB9}{2}x"), false},
      {"SuperscriptTwoInSecond", Bytes("{1}{\xB2}x"), false},
      {"FfInGroup", Bytes("{\xFF}{2}x"), false},
      {"NulInFirst", Bytes("{1\0}{2}x"), false},
      {"NulInSecond", Bytes("{1}{\0}x"), false},
      // A brace where a digit or the group's end must stand.
      {"DoubleOpening", "{{1}{2}x", false},
      {"DoubleClosingFirst", "{1}}{2}x", false},
      {"DoubleOpeningSecond", "{1}{{2}x", false},
      // Lines of 16 bytes and more, whose start is judged in one piece, with
      // each group ending at its last byte or past it.
      {"SixteenBytes", "{100}{200}Hello!", true},
      {"SixteenBytesLetterInFirst", "{1x0}{200}Hello!", false},
      {"SixteenBytesLetterInSecond", "{100}{2x0}Hello!", false},
      {"SixteenBytesNoSecondOpen", "{100}x200}Hello!", false},
      {"SecondClosedAtByte15", "{1}{" + std::string(11, '5') + "}text", true},
      {"SecondOpenedAtByte15", "{" + std::string(13, '5') + "}{1}text", true},
      {"SecondOpenedAtByte15Letter", "{" + std::string(13, '5') + "}{1x}text", false},
      {"FirstClosedAtByte15", "{" + std::string(14, '5') + "}{1}text", true},
      {"FirstClosedAtByte15NoOpen", "{" + std::string(14, '5') + "}x1}text", false},
      {"SecondRunsPastByte15", "{1}{" + std::string(13, '5') + "}text", true},
      {"SecondRunsToTheEnd", "{1}{" + std::string(20, '5'), true},
  };
}

class LineRule : public testing::TestWithParam<RuleCase> {};

TEST_P(LineRule, GivesTheVerdict) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(IsValidLine(c.line), c.valid) << testing::PrintToString(c.line);
  // What the window tells of a malformed line: a break exactly when the rule fails.
  EXPECT_EQ(FindLineRuleBreak(c.line) == LineRuleBreak::None, c.valid) << testing::PrintToString(c.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineRule, testing::ValuesIn(RuleCases()),
                         [](const testing::TestParamInfo<RuleCase>& row) { return std::string(row.param.name); });

// Every byte value: the text is never examined, and inside a group only the
// bytes 0x30 to 0x39 are digits.
TEST(LineRuleText, AnyTextAfterTheSecondGroupPasses) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string line = "{1}{2}";
    line += static_cast<char>(byte);
    EXPECT_TRUE(IsValidLine(line)) << "byte " << byte;
  }
}

TEST(LineRuleText, OnlyAsciiDigitsAreDigits) {
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == '}') continue;
    std::string line = "{1";
    line += static_cast<char>(byte);
    line += "}{2}x";
    EXPECT_EQ(IsValidLine(line), byte >= '0' && byte <= '9') << "byte " << byte;
  }
}

struct BreakCase {
  const char* name;
  std::string line;
  LineRuleBreak rule;
};

class LineRuleBreaks : public testing::TestWithParam<BreakCase> {};

TEST_P(LineRuleBreaks, NameTheFirstPartBroken) {
  EXPECT_EQ(FindLineRuleBreak(GetParam().line), GetParam().rule) << testing::PrintToString(GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineRuleBreaks,
    testing::Values(BreakCase{"Blank", "", LineRuleBreak::Blank},
                    BreakCase{"TextFirst", "Hello {1}{2}", LineRuleBreak::NoOpeningBrace},
                    BreakCase{"Mark", Bytes("\xEF\xBB\xBF{1}{2}x"), LineRuleBreak::NoOpeningBrace},
                    BreakCase{"SignFirst", "{-1}{2}x", LineRuleBreak::FirstGroup},
                    BreakCase{"BlankFirstBeforeShort", "{ }", LineRuleBreak::FirstGroup},
                    BreakCase{"NothingAfterFirst", "{123}", LineRuleBreak::NoSecondGroup},
                    BreakCase{"TextBetween", "{1}x{2}", LineRuleBreak::NoSecondGroup},
                    BreakCase{"SignSecond", "{1}{-2}x", LineRuleBreak::SecondGroup},
                    BreakCase{"FourBytes", "{1}{", LineRuleBreak::TooShort},
                    BreakCase{"FourDigitsShort", "{123", LineRuleBreak::TooShort},
                    BreakCase{"OpenEnded", "{1234", LineRuleBreak::None}),
    [](const testing::TestParamInfo<BreakCase>& row) { return std::string(row.param.name); });

// Every line of up to 7 bytes over the bytes that matter to the rule: the
// break is None exactly when the fast verdict passes the line.
TEST(LineRuleBreaksAll, AgreeWithTheVerdict) {
  const std::string alphabet = "{}0x ";
  std::string line;
  std::function<void(std::size_t)> every = [&](std::size_t length) {
    if (line.size() == length) {
      ASSERT_EQ(FindLineRuleBreak(line) == LineRuleBreak::None, IsValidLine(line)) << line;
      return;
    }
    for (char c : alphabet) {
      line.push_back(c);
      every(length);
      line.pop_back();
    }
  };
  for (std::size_t length = 0; length <= 7; ++length) every(length);
  // And lines of 16 bytes and more, which the fast verdict judges in one piece.
  for (const RuleCase& c : RuleCases()) {
    std::string longer = c.line + std::string(16, 'x');
    EXPECT_EQ(FindLineRuleBreak(longer) == LineRuleBreak::None, IsValidLine(longer)) << longer;
  }
}

}  // namespace
}  // namespace krel
