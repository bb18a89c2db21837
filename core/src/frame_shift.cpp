// The frame shift.
#include "krel/frame_shift.h"

#include <bit>
#include <cstring>
#include <utility>

#include "decimal.h"
#include "frame_groups.h"
#include "krel/decimal_number.h"
#include "krel/frame_number.h"
#include "krel/integrity.h"
#include "krel/line_reader.h"
#include "krel/line_rule.h"
#include "krel/messages.h"
#include "krel/paths.h"
#include "numbered_lines.h"
#include "run_end.h"

namespace krel {
namespace {

// The two frame texts of a line and what follows them. The first text runs
// from after the leading "{" to the byte before the next "{"; the second from
// there to the first "}". A brace that is missing leaves its text empty.
struct FrameParts {
  std::string_view start, end, rest;
};

FrameParts SplitFrames(std::string_view line) noexcept {
  FrameParts parts;
  std::string_view s = line.empty() ? line : line.substr(1);
  std::size_t open = s.find('{');  // of the second group
  if (open != std::string_view::npos) {
    parts.start = s.substr(0, open == 0 ? 0 : open - 1);
    s.remove_prefix(open + 1);
  }
  std::size_t close = s.find('}');
  if (close != std::string_view::npos) {
    parts.end = s.substr(0, close);
    s.remove_prefix(close + 1);
  }
  parts.rest = s;
  return parts;
}

// The value of a frame text, or -1 when it is not a frame number.
std::int32_t FrameValue(std::string_view text) noexcept { return ParseFrameNumber(text).value_or(-1); }

// Adds in 32-bit two's complement: the sum wraps around instead of overflowing.
std::int32_t Shifted(std::int32_t frame, std::int32_t offset) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(frame) + static_cast<std::uint32_t>(offset));
}

// Room for "{", a number, "}{", a number and "}", and for what the wide
// decimal writer stores past its number.
constexpr std::size_t kFramesRoom = 5 + 2 * 11 + detail::kUnrolledDecimalRoom;

std::size_t WriteShifted(char* out, std::int32_t start, std::int32_t end, std::string_view rest,
                         std::int32_t offset) noexcept {
  char* p = out;
  *p++ = '{';
  p = detail::WriteDecimalUnrolled(p, Shifted(start, offset));
  *p++ = '}';
  *p++ = '{';
  p = detail::WriteDecimalUnrolled(p, Shifted(end, offset));
  *p++ = '}';
  if (!rest.empty()) std::memcpy(p, rest.data(), rest.size());
  return static_cast<std::size_t>(p - out) + rest.size();
}

std::size_t WriteShifted(char* out, std::string_view line, std::int32_t offset) noexcept {
  std::int32_t start, end;
  std::string_view rest;
  if (!detail::ReadOrdinaryFrames(line, start, end, rest)) {
    FrameParts parts = SplitFrames(line);
    start = FrameValue(parts.start);
    end = FrameValue(parts.end);
    rest = parts.rest;
  }
  return WriteShifted(out, start, end, rest, offset);
}

}  // namespace

std::string ShiftLine(std::string_view line, std::int32_t offset) {
  std::string shifted(line.size() + kFramesRoom, '\0');
  shifted.resize(WriteShifted(shifted.data(), line, offset));
  return shifted;
}

void AppendShiftedLine(LineList& output, std::string_view line, std::int32_t offset) {
  char* out = output.BeginLine(line.size() + kFramesRoom);
  output.CommitLine(WriteShifted(out, line, offset));
}

Outcome Generate(const std::string& original_path, const std::string& new_path,
                 std::int32_t offset) {
  if (original_path.empty()) return Outcome::Refused(Refusal::EmptyOriginalPath);
  if (new_path.empty()) return Outcome::Refused(Refusal::EmptyNewPath);
  if (offset == 0) return Outcome::Refused(Refusal::ZeroOffset);

  // Both lists wait in scratch files beside the new file until the whole
  // original is read; the report goes to the same folder.
  LineList output(FolderPart(new_path));
  LineList entries(FolderPart(new_path));
  LineReader reader(original_path);
  detail::NumberedLines lines(reader, detail::FirstLine::AsItStands);
  std::int32_t start, end;
  std::string_view rest;
  while (lines.Next()) {
    const std::string_view line = lines.text();
    if (detail::ReadOrdinaryLine(line, start, end, rest)) {
      char* out = output.BeginLine(line.size() + kFramesRoom);
      output.CommitLine(WriteShifted(out, start, end, rest, offset));
    } else if (IsValidLine(line)) {
      AppendShiftedLine(output, line, offset);
    } else {
      AppendErrorEntry(entries, lines.number(), line);
    }
  }
  detail::RefuseNewFileAsReport(entries, new_path);
  SaveLineList(output, new_path);
  Outcome outcome = detail::TellAndReport(entries, new_path, [&](std::int64_t errors, const std::string& report_path) {
    return GeneratedMessage(new_path, errors, report_path);
  });
  reader.Close();
  return outcome;
}

}  // namespace krel
