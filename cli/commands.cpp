// The command table of krel-cli's timing commands: each one's name, its
// arguments and options, its synopsis and its handler; and the usage and the
// help made from it.
#include "commands.h"

#include <cstdio>

#include "align.h"
#include "convert.h"
#include "present.h"
#include "tidy.h"
#include "timing.h"

namespace krel::cli {
namespace {

// The order of this table is the order of the usage and help synopses and of lookup. Parse checks
// each argument count, and an option ending in "=" takes a value.
const Command kCommands[] = {
    {"shift", 3, {"lines=", "frames=", "times=", "fps=", "clamp", "keep-malformed"},
     "krel-cli shift ORIGINAL NEW OFFSET [--lines FIRST-LAST] [--frames FROM-TO] [--times FROM-TO]\n"
     "                [--fps RATE] [--clamp] [--keep-malformed]\n",
     RunShift},
    {"fps", 4, {"lines=", "frames=", "times=", "keep-malformed"},
     "krel-cli fps ORIGINAL NEW FROM-RATE TO-RATE [--lines ...] [--frames ...] [--times ...]\n"
     "                [--keep-malformed]\n",
     RunFps},
    {"sync", 4, {"lines=", "frames=", "times=", "fps=", "keep-malformed"},
     "krel-cli sync ORIGINAL NEW LINE=FRAME LINE=FRAME [--lines ...] [--frames ...] [--times ...]\n"
     "                [--fps RATE] [--keep-malformed]\n",
     RunSync},
    {"info", 1, {"fps=", "json", "list="},
     "krel-cli info FILE [--fps RATE] [--list malformed|overlaps|out-of-order|longest] [--json]\n", RunInfo},
    {"align", 3,
     {"fps=", "reference-fps=", "video-fps=", "audio-track=", "max-offset=", "rates=", "no-rate-change", "splits",
      "clamp", "force", "json", "keep-malformed"},
     "krel-cli align ORIGINAL NEW REFERENCE [--fps RATE] [--reference-fps RATE]\n"
     "                [--video-fps RATE] [--audio-track N] [--max-offset SECONDS]\n"
     "                [--rates LIST | --no-rate-change] [--splits] [--clamp] [--force]\n"
     "                [--keep-malformed] [--json]\n",
     RunAlign},
    {"tidy", 2, {"min-gap=", "min-duration=", "max-duration=", "overlaps=", "fps=", "keep-malformed", "json"},
     "krel-cli tidy ORIGINAL NEW [--min-gap N] [--min-duration D] [--max-duration D]\n"
     "                [--overlaps cut|keep] [--fps RATE] [--keep-malformed] [--json]\n",
     RunTidy},
    {"convert", 2, {"to=", "fps=", "from-encoding=", "to-encoding="},
     "krel-cli convert ORIGINAL NEW [--to srt|vtt|sub] [--fps RATE]\n"
     "                [--from-encoding NAME] [--to-encoding NAME]\n",
     RunConvert},
};

// Every command's synopsis, the first after first_prefix, the others indented under it.
std::string Synopses(const char* first_prefix) {
  std::string text;
  // The first synopsis gets first_prefix, the rest seven spaces, the width of "Usage: ". Later
  // commands thus line up under the first, and each synopsis's own continuation lines carry their
  // indent.
  for (const Command& command : kCommands) (text += text.empty() ? first_prefix : "       ") += command.synopsis;
  return text;
}

// What --help says of the timing commands after their synopses.
constexpr const char* kHelpBody =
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

}  // namespace

// Seven spaces as the first prefix puts every synopsis in the help at the same indent.
std::string TimingHelp() { return "\nTiming fixes, exact in frames:\n" + Synopses("       ") + "\n" + kHelpBody; }

// The short usage printed after a problem, ending with a pointer to --help.
std::string TimingUsageText() { return Synopses("Usage: ") + "Run krel-cli --help for more.\n"; }

// The problem and the usage go to standard error, and the return is the usage status.
int TimingUsage(const std::string& problem) {
  std::fprintf(stderr, "krel-cli: %s\n%s", problem.c_str(), TimingUsageText().c_str());
  return kUsage;
}

// Needs argv[1] to exist. A name matching no timing command returns nothing, leaving it to the
// caller.
std::optional<int> RunTimingCommand(int argc, char** argv) {
  const std::string_view name = argv[1];
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    const CommandLine line = Parse(command, argc, argv);
    // A line that does not fit the command is told with the usage, and its handler never runs.
    if (!line.problem.empty()) return TimingUsage(line.problem);
    return command.run(line);
  }
  return std::nullopt;
}

}  // namespace krel::cli
