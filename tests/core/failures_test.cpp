// The failure texts and the error-box form of a text.
#include <gtest/gtest.h>

#include <string>

#include "bytes.h"
#include "krel/failures.h"
#include "krel/messages.h"

namespace krel {
namespace {

using test::Bytes;

// InOutErrorMessage has its own words for codes 2 to 5 only; every other code tried here, 0, 1, 6,
// 32 and 1117 among them, falls back to "I/O error" followed by the number. EInOutError built from
// the same code gives that text from what() and keeps the code.
TEST(Failures, InOutErrorMessages) {
  struct {
    int code;
    const char* message;
  } const cases[] = {
      {2, "File not found"},     {3, "Invalid filename"}, {4, "Too many open files"},
      {5, "File access denied"}, {32, "I/O error 32"},    {0, "I/O error 0"},
      {1, "I/O error 1"},        {6, "I/O error 6"},      {1117, "I/O error 1117"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InOutErrorMessage(c.code), c.message) << c.code;
    EInOutError failure(c.code);
    EXPECT_STREQ(failure.what(), c.message);
    EXPECT_EQ(failure.code(), c.code);
  }
}

TEST(Failures, CreateAndWriteMessages) {
  // The path goes after the fixed words as it is, with backslashes and blanks kept; an empty path
  // still leaves the separating space.
  EXPECT_STREQ(EFCreateError("C:\\Subs\\new film.sub").what(), "Cannot create file C:\\Subs\\new film.sub");
  EXPECT_STREQ(EFCreateError("").what(), "Cannot create file ");
  EXPECT_STREQ(EWriteError().what(), "Stream write error");
}

// A full stop is added only when the last byte, read as unsigned, sorts after '.': letters,
// digits, '/' and bytes from 0x80 get one, while '.', ')', '!', ',', '-', blank and tab do not.
// Empty text stays empty.
TEST(Failures, ErrorBoxTextAddsAFullStopAboveTheFullStop) {
  struct {
    std::string text;
    std::string shown;
  } const cases[] = {
      {"File not found", "File not found."},
      {"I/O error 32", "I/O error 32."},
      {"Cannot create file /subs/new.sub", "Cannot create file /subs/new.sub."},
      {"Cannot create file /subs/", "Cannot create file /subs/."},  // '/' is above '.'
      {"Already ends.", "Already ends."},
      {"(5 errors)", "(5 errors)"},
      {"Stop!", "Stop!"},
      {"trailing blank ", "trailing blank "},
      {"dash-", "dash-"},
      {"comma,", "comma,"},
      {Bytes("tab\t"), Bytes("tab\t")},
      {Bytes("caf\xE9"), Bytes("caf\xE9.")},   // above 0x7F counts as high, not negative
      {Bytes("ends\xFF"), Bytes("ends\xFF.")},
      {"", ""},
  };
  // PrintToString names the failing text with its high bytes escaped.
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.text), c.shown) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace krel
