// The info command.
#include "krel/file_info.h"

#include "frame_groups.h"
#include "krel/decimal_number.h"
#include "krel/line_rule.h"
#include "krel/messages.h"
#include "numbered_lines.h"
#include "original_file.h"

namespace krel {

std::optional<WideInt> FileInfo::DurationMs() const noexcept {
  if (!rate || !last_frame) return std::nullopt;
  // Last frame times 1000 times den over num, rounded half up in WideInt; e.g. frame 250 at 25/1
  // gives 10000 ms.
  return RoundHalfUp(WideInt{*last_frame} * 1000 * rate->den, rate->num);
}

FileInfo ReadFileInfo(const std::string& path, std::optional<Rate> rate) {
  FileInfo info;
  info.rate = rate;
  std::unique_ptr<LineReader> reader = detail::OpenOriginal(path);
  detail::NumberedLines lines(*reader, detail::FirstLine::Head);
  LineOrder order;
  while (lines.Next()) {
    // info.lines ends as the count of lines read.
    const std::int64_t number = info.lines = lines.number();
    const std::string_view line = lines.text();
    if (number == 1) {
      const FileHead& head = lines.head();
      info.utf8_mark = !head.mark.empty();
      if (head.rate_line) {
        info.frame_rate_line = std::string(head.rate_line->text);
        // A rate given by the caller wins over the file's own line.
        if (!info.rate) info.rate = head.rate_line->rate.rate;
      }
    }
    // longest_line == 0 lets the first line count even when empty; a tie keeps the earlier line.
    if (static_cast<std::int64_t>(line.size()) > info.longest_bytes || info.longest_line == 0) {
      info.longest_line = number;
      info.longest_bytes = static_cast<std::int64_t>(line.size());
    }
    // The rate line counts for length but is not checked as a cue line.
    if (lines.AtRateLine()) continue;
    if (!IsValidLine(line)) {
      ++info.malformed;
      continue;
    }
    const detail::FrameGroups groups = detail::ReadFrameGroups(line);
    // Valid lines whose groups are not closed add no frames.
    if (!groups.closed) continue;
    const std::optional<std::int32_t> start = ParseFrameNumber(groups.start);
    const std::optional<std::int32_t> end = ParseFrameNumber(groups.end);
    // last_frame is the largest frame of either group on any line, not the last line's.
    for (std::optional<std::int32_t> frame : {start, end})
      if (frame && (!info.last_frame || *frame > *info.last_frame)) info.last_frame = frame;
    // Order is tracked only with a readable start; end may be absent.
    if (!start) continue;
    const LineOrder::Marks marks = order.Next(*start, end);
    info.out_of_order += marks.out_of_order;
    info.overlaps += marks.overlaps;
    if (!info.first_start) info.first_start = start;
    info.last_start = start;
  }
  // Read before Close.
  info.ctrl_z = reader->EndedAtCtrlZ();
  reader->Close();
  return info;
}

Outcome DescribeFile(const std::string& path, std::optional<Rate> rate, bool json) {
  // An empty path is refused before anything is opened.
  if (path.empty()) return Outcome::Refused(Refusal::EmptyOriginalPath);
  const FileInfo info = ReadFileInfo(path, rate);
  return Outcome::Message(json ? InfoJson(info) : InfoText(info));
}

}  // namespace krel
