// Sample lines for the micro-benchmarks, as the line reader delivers them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krel::bench {

// count lines from SubtitleMaker, without their CR LF; the views point into text.
struct SampleLines {
  std::string text;
  std::vector<std::string_view> lines;
  std::size_t bytes = 0;  // of all the lines, line ends left out
};
SampleLines MakeSampleLines(std::size_t count, double malformed_percent);

// A subtitle file of about bytes bytes in the temporary folder, made once per
// size and removed when the program ends.
const std::string& SampleFile(std::size_t bytes);

}  // namespace krel::bench
