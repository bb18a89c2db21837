// Very large inputs through both commands, compared with the reference
// models: ten million lines of every shape, a file of malformed lines only,
// and single lines of 200 MB.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "krel/frame_shift.h"
#include "krel/integrity.h"
#include "models/reference_commands.h"
#include "temp_dir.h"

namespace krel {
namespace {

// Runs the check and then Generate on the text and holds their messages and
// files against the models; the original must come through unchanged.
void ExpectCommandsMatchTheModels(const std::string& text, std::int32_t offset) {
  test::TempDir dir;
  const std::string original = dir.Write("film.sub", text);
  const std::string new_path = dir.Path("new.sub");
  const std::string report_path = dir.Path("krel_err.txt");
  const std::int64_t errors = model::ReferenceErrorCount(text);

  EXPECT_EQ(CheckIntegrity(original, new_path).message, model::ReferenceCheckMessage(errors, report_path, "film.sub"));
  ASSERT_EQ(dir.Exists("krel_err.txt"), errors > 0);
  if (errors > 0) {
    EXPECT_EQ(model::FirstUnaccountedLine(text, std::nullopt, dir.Read("krel_err.txt"), offset), "");
    std::filesystem::remove(report_path);
  }
  EXPECT_FALSE(dir.Exists("new.sub"));

  EXPECT_EQ(Generate(original, new_path, offset).message, model::ReferenceGenerateMessage(new_path, errors, report_path));
  ASSERT_EQ(dir.Exists("krel_err.txt"), errors > 0);
  std::optional<std::string> report;
  if (errors > 0) report = dir.Read("krel_err.txt");
  EXPECT_EQ(model::FirstUnaccountedLine(text, dir.Read("new.sub"), report, offset), "");
  EXPECT_TRUE(dir.Read("film.sub") == text) << "the original changed";
}

// A small generator with a fixed seed, so a failure can be repeated.
class Draw {
 public:
  std::uint32_t Next(std::uint32_t below) {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state_ >> 33) % below;
  }

 private:
  std::uint64_t state_ = 2024;
};

// One line of some shape: ordinary, with text that holds braces, NUL and
// bytes above 0x7F, numbers at and past the 32-bit limit, the shapes without
// a closing brace, and malformed lines; ended by CR LF, LF, or a lone CR
// inside that is dropped.
void AppendLine(std::string& text, Draw& draw) {
  static const char* const kTexts[] = {"Hello", "", "a{b}c", "caf\xE9 \xFF\x7F", "}}}{{{", "x|y"};
  static const char* const kMalformed[] = {"", "{12}x", "{1}x{2}", "{-1}{2}x", "{1 }{2}x", "\xEF\xBB\xBF{1}{2}x",
                                           "{123}", "(1)(2)x", "{1a}{2}x", "{1}}{2}x"};
  switch (draw.Next(10)) {
    case 0: text += kMalformed[draw.Next(10)]; break;
    case 1: text += "{" + std::to_string(2147483640u + draw.Next(16)) + "}{000" + std::to_string(draw.Next(99)) + "}x"; break;
    case 2: text += "{" + std::to_string(draw.Next(100000)) + "}{" + std::to_string(draw.Next(100000)); break;
    case 3: text += "{" + std::string(4 + draw.Next(20), '9'); break;
    case 4: text += std::string("{}{}") + kTexts[draw.Next(6)] + '\0' + "t"; break;
    default:
      text += "{" + std::to_string(draw.Next(2000000000)) + "}{" + std::to_string(draw.Next(2000000000)) + "}" +
              kTexts[draw.Next(6)];
  }
  switch (draw.Next(8)) {
    case 0: text += "\n"; break;
    case 1: text.insert(text.size() - (text.empty() ? 0 : 1), "\r"); text += "\r\n"; break;
    default: text += "\r\n";
  }
}

TEST(Stress, TenMillionLinesOfEveryShape) {
  std::string text;
  text.reserve(300u << 20);
  Draw draw;
  for (int i = 0; i < 10'000'000; ++i) AppendLine(text, draw);
  ExpectCommandsMatchTheModels(text, 1'500'000'000);  // large enough to wrap often
}

TEST(Stress, EveryLineMalformed) {
  static const char* const kMalformed[] = {"", "{", "{}{}", "{123}", "{12}x", "{1}x{2}", "{+1}{2}x",
                                           "\t{1}{2}x", "{1\xB9}{2}x", "[1][2]x", "}{1}{2}x", "{{1}{2}x"};
  std::string text;
  for (int i = 0; i < 2'000'000; ++i) text += std::string(kMalformed[i % 12]) + "\r\n";
  ExpectCommandsMatchTheModels(text, -25);
}

TEST(Stress, LinesOf200Megabytes) {
  std::string body(200u << 20, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = static_cast<char>(i % 251);
    body[i] = c == '\r' || c == '\n' || c == '\x1A' ? 'z' : c;  // nothing that ends a line or the input
  }
  for (const char* start : {"{7}{8}", "{7}x"}) {
    SCOPED_TRACE(start);
    ExpectCommandsMatchTheModels(start + body + "\r\n", 100);
  }
}

}  // namespace
}  // namespace krel
