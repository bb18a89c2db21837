// The reading rules, one byte at a time.
#include "models/reference_reader.h"

#include <algorithm>

namespace krel::model {

void ForEachReferenceLine(std::string_view file, const std::function<void(std::string_view)>& take) {
  constexpr std::size_t kPiece = 128;
  std::string line;
  bool line_start = true;  // the next byte is the first of a line
  bool pending = false;    // bytes, lone CRs included, since the last line end
  bool stopped = false;
  for (std::size_t piece = 0; piece < file.size() && !stopped; piece += kPiece) {
    const std::size_t piece_end = std::min(piece + kPiece, file.size());
    for (std::size_t at = piece; at < piece_end; ++at) {
      const char byte = file[at];
      if (byte == '\x1A' && (line_start || at == piece)) {
        stopped = true;  // nothing at or after this Ctrl-Z is read
        break;
      }
      line_start = false;
      if (byte == '\n') {
        take(line);
        line.clear();
        pending = false;
        line_start = true;
        continue;
      }
      pending = true;
      if (byte != '\r') line += byte;  // every CR is dropped, paired or not
    }
  }
  if (pending) take(line);
}

std::vector<std::string> ReferenceLines(std::string_view file) {
  std::vector<std::string> lines;
  ForEachReferenceLine(file, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::optional<std::size_t> ReferenceCtrlZ(std::string_view file) {
  bool line_start = true;
  for (std::size_t at = 0; at < file.size(); ++at) {
    if (file[at] == '\x1A' && (line_start || at % 128 == 0)) return at;
    line_start = file[at] == '\n';
  }
  return std::nullopt;
}

}  // namespace krel::model
