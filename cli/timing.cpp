// shift, fps, sync and info: their options read, their core calls made.
#include "timing.h"

#include <limits>
#include <string>
#include <vector>

#include "commands.h"
#include "krel/file_info.h"
#include "krel/frame_number.h"
#include "krel/frame_rate.h"
#include "krel/line_listing.h"
#include "krel/messages.h"
#include "krel/retime.h"
#include "krel/selection.h"
#include "present.h"

namespace krel::cli {
namespace {

// Used when OFFSET is neither a frame count nor a signed time.
constexpr const char* kShiftOffsetProblem =
    "OFFSET must be a whole number of frames from -2147483648 to 2147483647 or a time such as 2.5s, -1.2s or "
    "+0:01:02.300";

// --lines and --frames; false with a problem when either is malformed.
bool ReadSelection(const CommandLine& line, Selection& selection, std::string& problem) {
  if (const std::string* lines = line.Option("lines")) {
    // Line numbers start at 1 and have no upper limit beyond the int64 range.
    selection.lines = ParseNumberRange(*lines, 1, std::numeric_limits<std::int64_t>::max());
    // The comma expression stores the problem and then returns false.
    if (!selection.lines) return problem = "--lines must be FIRST-LAST, FIRST- or -LAST, line numbers from 1", false;
  }
  if (const std::string* frames = line.Option("frames")) {
    // Frames are bounded by kMaxFrameNumber.
    selection.frames = ParseNumberRange(*frames, 0, kMaxFrameNumber);
    if (!selection.frames) return problem = "--frames must be FROM-TO, FROM- or -TO, frames from 0 to 2147483647", false;
  }
  return true;
}

// FROM-TO of two times, "60s-", "-0:02:00": times have no sign, so the
// first '-' parts them.
std::optional<TimeSelection> ParseTimeSelection(std::string_view text) {
  // Times are unsigned, so the first dash always separates FROM from TO. "60s-" sets only FROM,
  // "-0:02:00" sets only TO, and a lone "-" is rejected.
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos || text.size() == 1) return std::nullopt;
  TimeSelection times;
  for (auto [part, end] : {std::pair{text.substr(0, dash), &times.from}, std::pair{text.substr(dash + 1), &times.to}}) {
    // An empty side leaves that end open.
    if (part.empty()) continue;
    *end = ParseTypedTime(part, false);
    if (!*end) return std::nullopt;
  }
  // When both ends are given, "90s-60s" is rejected, while equal times are accepted.
  if (times.from && times.to && IsLater(*times.from, *times.to)) return std::nullopt;
  return times;
}

// --times, --fps and --keep-malformed; false with a problem when one is malformed.
bool ReadTimeOptions(const CommandLine& line, RetimeOptions& options, std::string& problem) {
  if (const std::string* times = line.Option("times")) {
    options.times = ParseTimeSelection(*times);
    if (!options.times)
      return problem = "--times must be FROM-TO, FROM- or -TO, times such as 90s or 0:01:30.500, FROM not after TO",
             false;
  }
  // The rate is assigned inside the condition. It is checked only when --fps is present, and
  // ReadRateArgument supplies the problem text.
  if (const std::string* fps = line.Option("fps"); fps && !(options.fps = ReadRateArgument("--fps", *fps, problem)))
    return false;
  options.keep_malformed = line.Option("keep-malformed") != nullptr;
  return true;
}

// LINE=FRAME: a line number from 1 and a frame from 0 to 2147483647, or
// LINE=TIME.
std::optional<Anchor> ParseAnchor(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  auto line = ParseNumberRange(text.substr(0, equals), 1, std::numeric_limits<std::int64_t>::max());
  // Rejects "3-" and "-3", which would otherwise parse as ranges, and any range whose ends differ.
  if (!line || line->first != line->last || text.substr(0, equals).find('-') != std::string_view::npos)
    return std::nullopt;
  const std::string_view at = text.substr(equals + 1);
  // The time reading is tried first; the frame reading is used only when it fails.
  if (std::optional<TypedTime> time = ParseTypedTime(at, false)) return Anchor{line->first, std::move(*time)};
  auto frame = ParseNumberRange(at, 0, kMaxFrameNumber);
  // A dash in the frame part is rejected, so a negative frame such as "12=-5" is never accepted.
  if (!frame || frame->first != frame->last || at.find('-') != std::string_view::npos) return std::nullopt;
  return Anchor{line->first, static_cast<std::int32_t>(frame->first)};
}

// A line of output each, as the lines are found, or one JSON object
// {"list": kind, "lines": [...]} written as it grows, once the file is open.
int PrintList(const std::string& path, std::optional<Rate> rate, ListKind kind, bool json) {
  // In JSON mode the opening is written together with the first listed line, and every later line
  // is preceded by a comma. Lines go out as ListLines finds them.
  const std::string head = std::string("{\"list\":\"") + ListKindName(kind) + "\",\"lines\":[";
  bool first = true;
  ListLines(path, rate, kind, [&](const ListedLine& listed) {
    // Appended piece by piece: g++ 12 at -O3 takes "," + a string for an overlapping copy.
    std::string text = json ? (first ? head : std::string(",")) : std::string();
    text += json ? ListedLineJson(listed) : ListedLineText(kind, listed) + '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    first = false;
  });
  // If no line was listed, the opening was never written, so it is written here with the close,
  // giving {"list":"…","lines":[]}.
  if (json) std::fputs(first ? (head + "]}\n").c_str() : "]}\n", stdout);
  // The earlier fwrite results are not checked, so ferror is what catches a write that failed
  // along the way.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return Failure(kWriteErrorMessage);
  return kMessage;
}

// --lines, --frames, --times, --fps, --clamp and --keep-malformed; false
// with a problem when one is malformed.
bool ReadRetimeOptions(const CommandLine& line, RetimeOptions& options, std::string& problem) {
  // The selection options are checked first. The first malformed option stops the reading, and its
  // problem is reported.
  if (!ReadSelection(line, options.selection, problem) || !ReadTimeOptions(line, options, problem)) return false;
  options.clamp = line.Option("clamp") != nullptr;
  return true;
}

}  // namespace

// --fps is checked before --list, so a bad rate is a usage error even when a list is asked for.
int RunInfo(const CommandLine& line) {
  std::optional<Rate> rate;
  std::string problem;
  if (const std::string* fps = line.Option("fps"); fps && !(rate = ReadRateArgument("--fps", *fps, problem)))
    return TimingUsage(problem);
  if (const std::string* list = line.Option("list")) {
    const std::optional<ListKind> kind = ParseListKind(*list);
    if (!kind) return TimingUsage("--list must be malformed, overlaps, out-of-order or longest");
    // The empty-path refusal is made here because the list path calls ListLines directly and does
    // not go through DescribeFile.
    if (line.arguments[0].empty()) return Present(Outcome::Refused(Refusal::EmptyOriginalPath), stdout);
    return PrintList(line.arguments[0], rate, *kind, line.Option("json") != nullptr);
  }
  return Present(DescribeFile(line.arguments[0], rate, line.Option("json") != nullptr), stdout);
}

int RunShift(const CommandLine& line) {
  RetimeOptions options;
  std::string problem;
  if (!ReadRetimeOptions(line, options, problem)) return TimingUsage(problem);
  const std::string& original = line.arguments[0];
  const std::string& new_path = line.arguments[1];
  // OFFSET is first read as whole frames, so "25" shifts by frames. Only when that fails is it
  // read as a time, with a sign allowed, such as "-1.2s".
  if (std::optional<std::int32_t> offset = ParseOffset(line.arguments[2]))
    return Present(ShiftFrames(original, new_path, *offset, options), MessageStream(new_path));
  std::optional<TypedTime> time = ParseTypedTime(line.arguments[2], true);
  if (!time) return TimingUsage(kShiftOffsetProblem);
  return Present(ShiftByTime(original, new_path, *time, options), MessageStream(new_path));
}

int RunFps(const CommandLine& line) {
  RetimeOptions options;
  std::string problem;
  if (!ReadRetimeOptions(line, options, problem)) return TimingUsage(problem);
  std::optional<Rate> from;
  // "header" leaves FROM empty, so the file's own frame-rate line supplies it. The ", or header"
  // suffix adds that choice to the problem message.
  if (line.arguments[2] != "header" && !(from = ReadRateArgument("FROM-RATE", line.arguments[2], problem, ", or header")))
    return TimingUsage(problem);
  const std::optional<Rate> to = ReadRateArgument("TO-RATE", line.arguments[3], problem);
  if (!to) return TimingUsage(problem);
  const std::string& new_path = line.arguments[1];
  // The TO-RATE text is passed along as typed, next to the parsed rate.
  return Present(ConvertFrameRate(line.arguments[0], new_path, from, *to, line.arguments[3], options),
                 MessageStream(new_path));
}

int RunSync(const CommandLine& line) {
  RetimeOptions options;
  std::string problem;
  if (!ReadRetimeOptions(line, options, problem)) return TimingUsage(problem);
  // Both anchors are parsed before either is checked, so one message covers a fault in either.
  std::optional<Anchor> first = ParseAnchor(line.arguments[2]);
  std::optional<Anchor> second = ParseAnchor(line.arguments[3]);
  if (!first || !second)
    return TimingUsage(
        "an anchor must be LINE=FRAME or LINE=TIME, a line number from 1 and a frame from 0 to 2147483647 or a time "
        "such as 46.2s or 0:00:46.200");
  const std::string& new_path = line.arguments[1];
  return Present(SyncFrames(line.arguments[0], new_path, *first, *second, options), MessageStream(new_path));
}

}  // namespace krel::cli
