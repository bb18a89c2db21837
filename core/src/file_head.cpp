// The byte-order mark and the frame-rate line.
#include "krel/file_head.h"

namespace krel {

std::string_view TakeUtf8Mark(std::string_view& first_line) noexcept {
  // Without the mark, first_line is left as it was and an empty view comes back.
  if (first_line.substr(0, kUtf8Mark.size()) != kUtf8Mark) return {};
  first_line.remove_prefix(kUtf8Mark.size());
  return kUtf8Mark;
}

std::optional<FrameRateLine> ReadFrameRateLine(std::string_view line) {
  constexpr std::size_t kFrames = 6;  // "{1}{1}"
  std::string_view frames = line.substr(0, kFrames);
  // Only these two prefixes start a frame-rate line; any other line gives nullopt.
  if (frames != "{1}{1}" && frames != "{0}{0}") return std::nullopt;
  std::string_view text = line.substr(frames.size());
  // Trailing spaces and tabs go into blanks, apart from the rate text; e.g. "{1}{1}25 \t" gives
  // text "25" and blanks " \t".
  const std::size_t kept = text.find_last_not_of(" \t");
  const std::string_view blanks = text.substr(kept == std::string_view::npos ? 0 : kept + 1);
  text.remove_suffix(blanks.size());
  RateReading rate = ReadRate(text);
  // Any other rate problem still gives the line, carried in rate.
  if (rate.problem == RateProblem::NotARate) return std::nullopt;
  return FrameRateLine{frames, text, blanks, rate};
}

FileHead TakeFileHead(std::string_view& first_line) {
  FileHead head;
  // The mark comes off before the rate line is read, so a rate line behind a mark is still found.
  head.mark = TakeUtf8Mark(first_line);
  head.rate_line = ReadFrameRateLine(first_line);
  return head;
}

}  // namespace krel
