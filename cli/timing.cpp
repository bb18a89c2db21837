// The timing commands of krel-cli. Options are long only, so "-150" stays a
// number; they may stand anywhere after the command, and "--" ends them.
#include "timing.h"

#include "align.h"
#include "command_line.h"
#include "convert.h"
#include "tidy.h"

#include <string>
#include <vector>

#include "krel/file_info.h"
#include "krel/frame_rate.h"
#include "krel/line_listing.h"
#include "krel/messages.h"
#include "krel/retime.h"
#include "krel/selection.h"

namespace krel::cli {

// The synopsis of the timing commands, in --help and in their usage.
#define KREL_TIMING_SYNOPSIS \
    "krel-cli shift ORIGINAL NEW OFFSET [--lines FIRST-LAST] [--frames FROM-TO] [--times FROM-TO]\n" \
    "                [--fps RATE] [--clamp] [--keep-malformed]\n" \
    "       krel-cli fps ORIGINAL NEW FROM-RATE TO-RATE [--lines ...] [--frames ...] [--times ...]\n" \
    "                [--keep-malformed]\n" \
    "       krel-cli sync ORIGINAL NEW LINE=FRAME LINE=FRAME [--lines ...] [--frames ...] [--times ...]\n" \
    "                [--fps RATE] [--keep-malformed]\n" \
    "       krel-cli info FILE [--fps RATE] [--list malformed|overlaps|out-of-order|longest] [--json]\n" \
    "       krel-cli align ORIGINAL NEW REFERENCE [--fps RATE] [--reference-fps RATE]\n" \
    "                [--video-fps RATE] [--audio-track N] [--max-offset SECONDS]\n" \
    "                [--rates LIST | --no-rate-change] [--splits] [--clamp] [--force]\n" \
    "                [--keep-malformed] [--json]\n" \
    "       krel-cli tidy ORIGINAL NEW [--min-gap N] [--min-duration D] [--max-duration D]\n" \
    "                [--overlaps cut|keep] [--fps RATE] [--keep-malformed] [--json]\n" \
    "       krel-cli convert ORIGINAL NEW [--to srt|vtt|sub] [--fps RATE]\n" \
    "                [--from-encoding NAME] [--to-encoding NAME]\n"

const char* const kTimingHelp =
    "\n"
    "Timing fixes, exact in frames:\n"
    "       " KREL_TIMING_SYNOPSIS
    "\n"
    "shift     adds OFFSET frames, or a time such as -2.5s or +0:01:02.300, to the\n"
    "          selected lines:\n"
    "            krel-cli shift film.sub new.sub -150 --lines 120-\n"
    "fps       converts the frames from FROM-RATE to TO-RATE, round(frame * TO / FROM);\n"
    "          FROM-RATE may be header, the rate of the file's {1}{1}RATE line:\n"
    "            krel-cli fps film.sub new.sub 25 23.976\n"
    "sync      moves line LINE to start at FRAME (or at a time, 10=0:00:46.200), for\n"
    "          two lines, and the others in proportion, so that both land exactly:\n"
    "            krel-cli sync film.sub new.sub 12=1500 840=98000\n"
    "info      tells what FILE holds, without writing; --list lists those lines;\n"
    "          --json as one JSON object:\n"
    "            krel-cli info film.sub --fps 25 --list overlaps\n"
    "align     finds the offset (and a rate change, and with --splits the cuts) that\n"
    "          fits ORIGINAL to REFERENCE, a correctly timed SubRip, WebVTT, ASS/SSA\n"
    "          or frame-based file, or the speech in a video or sound file, and\n"
    "          writes NEW as shift and fps would:\n"
    "            krel-cli align film.sub new.sub film.en.srt\n"
    "            krel-cli align film.sub new.sub film.mkv\n"
    "tidy      moves end frames, never a start: earlier for a gap of N frames or an\n"
    "          overlap, within the durations D (frames, or a time such as 2s):\n"
    "            krel-cli tidy film.sub new.sub --min-gap 2 --min-duration 1s --max-duration 7s\n"
    "convert   writes a frame-based file as SubRip or WebVTT, and SubRip, WebVTT or\n"
    "          ASS/SSA as frame-based, exact both ways; the target from --to or NEW's name:\n"
    "            krel-cli convert film.sub film.srt\n"
    "            krel-cli convert film.srt film.sub --fps 23.976\n"
    "\n"
    "--lines FIRST-LAST  lines by number as krel_err.txt counts them; 120- and -340 leave an end open\n"
    "--frames FROM-TO    the lines whose start frame lies in the range\n"
    "--times FROM-TO     the same by time, such as 60s-0:02:00.500\n"
    "--fps RATE          the rate of a file without a frame-rate line, for its times\n"
    "--clamp             shift, align: frames below 0 become 0, above 2147483647 become 2147483647\n"
    "--keep-malformed    malformed lines are written unchanged in their places, and still reported\n"
    "--max-offset S      align: the largest offset searched, in seconds (300)\n"
    "--rates LIST        align: the rate changes to try, FROM:TO pairs such as 25:23.976,24:25\n"
    "                    (both ways); --no-rate-change tries none\n"
    "--splits            align: a run of lines may take an offset of its own (a cut or an insert)\n"
    "--force             align: writes the best match even when it is not clearly ahead\n"
    "--video-fps RATE    align: the video's rate when its stream tells none\n"
    "--audio-track N     align: the N-th audio stream, from 0 (default: the main one)\n"
    "--overlaps keep     tidy: an overlapping pair is left as it is (cut by default)\n"
    "--from-encoding, --to-encoding  convert: the text's encodings, through iconv; never guessed\n"
    "ORIGINAL - reads standard input; NEW - writes standard output, the message\n"
    "then going to standard error and krel_err.txt to the current folder.\n"
    "Rates: 25, 29.5 or 24000/1001; 23.976 and 23.98 are 24000/1001, 29.97 is\n"
    "30000/1001, 47.952 is 48000/1001, 59.94 is 60000/1001, 119.88 is 120000/1001.\n"
    "A time becomes frames at the file's rate, round(time * rate). Halves round\n"
    "up, toward +infinity. A frame that would fall below 0 or above 2147483647\n"
    "refuses the whole run (exit status 2) and nothing is written.\n";

const char* const kTimingUsage = "Usage: " KREL_TIMING_SYNOPSIS "Run krel-cli --help for more.\n";

int TimingUsage(const std::string& problem) {
  std::fprintf(stderr, "krel-cli: %s\n%s", problem.c_str(), kTimingUsage);
  return kUsage;
}

namespace {

constexpr const char* kShiftOffsetProblem =
    "OFFSET must be a whole number of frames from -2147483648 to 2147483647 or a time such as 2.5s, -1.2s or "
    "+0:01:02.300";

const Command kCommands[] = {
    {"shift", 3, {"lines=", "frames=", "times=", "fps=", "clamp", "keep-malformed"}},
    {"fps", 4, {"lines=", "frames=", "times=", "keep-malformed"}},
    {"sync", 4, {"lines=", "frames=", "times=", "fps=", "keep-malformed"}},
    {"info", 1, {"fps=", "json", "list="}},
    {"align", 3, {"fps=", "reference-fps=", "video-fps=", "audio-track=", "max-offset=", "rates=", "no-rate-change",
                  "splits", "clamp", "force", "json", "keep-malformed"}},
    {"tidy", 2, {"min-gap=", "min-duration=", "max-duration=", "overlaps=", "fps=", "keep-malformed", "json"}},
    {"convert", 2, {"to=", "fps=", "from-encoding=", "to-encoding="}},
};

// --lines and --frames; false with a problem when either is malformed.
bool ReadSelection(const CommandLine& line, Selection& selection, std::string& problem) {
  if (const std::string* lines = line.Option("lines")) {
    selection.lines = ParseNumberRange(*lines, 1, std::numeric_limits<std::int64_t>::max());
    if (!selection.lines) return problem = "--lines must be FIRST-LAST, FIRST- or -LAST, line numbers from 1", false;
  }
  if (const std::string* frames = line.Option("frames")) {
    selection.frames = ParseNumberRange(*frames, 0, 2147483647);
    if (!selection.frames) return problem = "--frames must be FROM-TO, FROM- or -TO, frames from 0 to 2147483647", false;
  }
  return true;
}

}  // namespace

std::optional<Rate> ReadRateArgument(const char* what, const std::string& text, std::string& problem,
                                     const char* shape_tail) {
  const RateReading reading = ReadRate(text);
  if (!reading.rate)
    problem = RateReason(what, text, reading) + (reading.problem == RateProblem::NotARate ? shape_tail : "");
  return reading.rate;
}

namespace {

// FROM-TO of two times, "60s-", "-0:02:00": times have no sign, so the
// first '-' parts them.
std::optional<TimeSelection> ParseTimeSelection(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos || text.size() == 1) return std::nullopt;
  TimeSelection times;
  for (auto [part, end] : {std::pair{text.substr(0, dash), &times.from}, std::pair{text.substr(dash + 1), &times.to}}) {
    if (part.empty()) continue;
    *end = ParseTypedTime(part, false);
    if (!*end) return std::nullopt;
  }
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
  if (!line || line->first != line->last || text.substr(0, equals).find('-') != std::string_view::npos)
    return std::nullopt;
  const std::string_view at = text.substr(equals + 1);
  if (std::optional<TypedTime> time = ParseTypedTime(at, false)) return Anchor{line->first, std::move(*time)};
  auto frame = ParseNumberRange(at, 0, 2147483647);
  if (!frame || frame->first != frame->last || at.find('-') != std::string_view::npos) return std::nullopt;
  return Anchor{line->first, static_cast<std::int32_t>(frame->first)};
}


// A line of output each, as the lines are found, or one JSON object
// {"list": kind, "lines": [...]} written as it grows, once the file is open.
int PrintList(const std::string& path, std::optional<Rate> rate, ListKind kind, bool json) {
  const std::string head = std::string("{\"list\":\"") + ListKindName(kind) + "\",\"lines\":[";
  bool first = true;
  ListLines(path, rate, kind, [&](const ListedLine& listed) {
    // Appended piece by piece: g++ 12 at -O3 takes "," + a string for an overlapping copy.
    std::string text = json ? (first ? head : std::string(",")) : std::string();
    text += json ? ListedLineJson(listed) : ListedLineText(kind, listed) + '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    first = false;
  });
  if (json) std::fputs(first ? (head + "]}\n").c_str() : "]}\n", stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return Failure(kWriteErrorMessage);
  return kMessage;
}

int RunInfo(const CommandLine& line) {
  std::optional<Rate> rate;
  std::string problem;
  if (const std::string* fps = line.Option("fps"); fps && !(rate = ReadRateArgument("--fps", *fps, problem)))
    return TimingUsage(problem);
  if (const std::string* list = line.Option("list")) {
    const std::optional<ListKind> kind = ParseListKind(*list);
    if (!kind) return TimingUsage("--list must be malformed, overlaps, out-of-order or longest");
    if (line.arguments[0].empty()) return Present(Outcome::Refused(Refusal::EmptyOriginalPath), stdout);
    return PrintList(line.arguments[0], rate, *kind, line.Option("json") != nullptr);
  }
  return Present(DescribeFile(line.arguments[0], rate, line.Option("json") != nullptr), stdout);
}

int RunRetime(const Command& command, const CommandLine& line) {
  RetimeOptions options;
  std::string problem;
  if (!ReadSelection(line, options.selection, problem) || !ReadTimeOptions(line, options, problem))
    return TimingUsage(problem);
  options.clamp = line.Option("clamp") != nullptr;
  const std::string& original = line.arguments[0];
  const std::string& new_path = line.arguments[1];
  const std::string_view name = command.name;
  if (name == "shift") {
    if (std::optional<std::int32_t> offset = ParseOffset(line.arguments[2]))
      return Present(ShiftFrames(original, new_path, *offset, options), MessageStream(new_path));
    std::optional<TypedTime> time = ParseTypedTime(line.arguments[2], true);
    if (!time) return TimingUsage(kShiftOffsetProblem);
    return Present(ShiftByTime(original, new_path, *time, options), MessageStream(new_path));
  }
  if (name == "fps") {
    std::optional<Rate> from;
    if (line.arguments[2] != "header" && !(from = ReadRateArgument("FROM-RATE", line.arguments[2], problem, ", or header")))
      return TimingUsage(problem);
    const std::optional<Rate> to = ReadRateArgument("TO-RATE", line.arguments[3], problem);
    if (!to) return TimingUsage(problem);
    return Present(ConvertFrameRate(original, new_path, from, *to, line.arguments[3], options),
                   MessageStream(new_path));
  }
  std::optional<Anchor> first = ParseAnchor(line.arguments[2]);
  std::optional<Anchor> second = ParseAnchor(line.arguments[3]);
  if (!first || !second)
    return TimingUsage(
        "an anchor must be LINE=FRAME or LINE=TIME, a line number from 1 and a frame from 0 to 2147483647 or a time "
        "such as 46.2s or 0:00:46.200");
  return Present(SyncFrames(original, new_path, *first, *second, options), MessageStream(new_path));
}

}  // namespace

std::optional<int> RunTimingCommand(int argc, char** argv) {
  const std::string_view name = argv[1];
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    CommandLine line = Parse(command, argc, argv);
    if (!line.problem.empty()) return TimingUsage(line.problem);
    if (name == "info") return RunInfo(line);
    if (name == "align") return RunAlign(line);
    if (name == "tidy") return RunTidy(line);
    if (name == "convert") return RunConvert(line);
    return RunRetime(command, line);
  }
  return std::nullopt;
}

}  // namespace krel::cli
