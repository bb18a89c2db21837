// Realistic subtitle lines: increasing frames, 20 to 60 byte texts with '|'
// breaks, {y:i}-style tags and Western code-page letters above 0x7F.
#include "subtitle_maker.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace krel::bench {
namespace {

// Words of several languages in a Western single-byte code page.
constexpr std::array<std::string_view, 24> kWords = {
    "the", "and", "you", "what", "I", "don't", "know", "where", "she", "went",
    "caf\xE9", "gar\xE7on", "\xFC" "ber", "na\xEF" "ve", "se\xF1or", "d\xE9j\xE0",
    "\xBFQu\xE9", "M\xFCnchen", "Stra\xDF" "e", "a\xF1o", "over", "there", "now", "please"};
constexpr std::array<std::string_view, 4> kTags = {"{y:i}", "{y:b}", "{y:u}", "{c:$0000FF}"};

// Frames start over past this, about eleven hours at 25 frames a second, as
// in files that join many films.
constexpr std::int64_t kFrameWrap = 1'000'000;

void AppendNumber(std::string& out, std::int64_t n) { out += std::to_string(n); }

}  // namespace

SubtitleMaker::SubtitleMaker(double malformed_percent, std::uint64_t seed)
    : state_(seed),
      malformed_threshold_(static_cast<std::uint64_t>(std::clamp(malformed_percent, 0.0, 100.0) /
                                                      100.0 * 4294967296.0)) {}

std::uint64_t SubtitleMaker::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

std::uint32_t SubtitleMaker::Below(std::uint32_t bound) {
  return static_cast<std::uint32_t>(((Next() >> 32) * bound) >> 32);
}

void SubtitleMaker::AppendText(std::string& out) {
  const std::size_t begin = out.size();
  const std::size_t length = 20 + Below(41);
  if (Below(5) == 0) out += kTags[Below(kTags.size())];
  const std::size_t break_at = Below(2) == 0 ? length / 2 : length;
  bool broken = false;
  while (out.size() - begin < length) {
    if (!broken && out.size() - begin >= break_at) {
      out += '|';
      broken = true;
    } else if (out.size() != begin && out.back() != '|') {
      out += ' ';
    }
    out += kWords[Below(kWords.size())];
  }
  out.resize(begin + length);
}

// "{start}{end}text" with the given bytes before, between and after the numbers.
void SubtitleMaker::AppendSubtitle(std::string& out, std::string_view before, std::int64_t start,
                                   std::string_view between, std::int64_t end) {
  out += before;
  AppendNumber(out, start);
  out += between;
  AppendNumber(out, end);
  out += '}';
  AppendText(out);
}

void SubtitleMaker::AppendMalformed(std::string& out) {
  switch (Below(3)) {
    case 0:  // a blank line
      break;
    case 1:  // a missing brace
      AppendSubtitle(out, "{", frame_, "{", frame_ + 50);
      break;
    default:  // a sign in a number
      AppendSubtitle(out, Below(2) == 0 ? "{-" : "{+", frame_, "}{", frame_ + 50);
      break;
  }
  out += "\r\n";
}

void SubtitleMaker::AppendLine(std::string& out) {
  frame_ += 5 + Below(115);
  if (frame_ > kFrameWrap) frame_ = Below(1000);
  if ((Next() >> 32) < malformed_threshold_) {
    AppendMalformed(out);
    return;
  }
  const std::int64_t start = frame_;
  frame_ += 25 + Below(225);
  AppendSubtitle(out, "{", start, "}{", frame_);
  out += "\r\n";
}

}  // namespace krel::bench
