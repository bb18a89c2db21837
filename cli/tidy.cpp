// krel-cli tidy: reads the rules, runs them in the core, and tells what
// changed as a message or as one JSON object.
#include "tidy.h"

#include <string>

#include "krel/frame_number.h"
#include "krel/messages.h"
#include "krel/selection.h"
#include "krel/tidy.h"
#include "commands.h"
#include "present.h"

namespace krel::cli {
namespace {

// Used both for a malformed value and for one out of range, because FrameCount does not tell these
// cases apart.
constexpr const char* kGapProblem = "--min-gap must be a whole number of frames from 0 to 2147483647";

// Digits only, 0 to 2147483647.
std::optional<std::int64_t> FrameCount(std::string_view text) {
  // A dash would be read as a range such as "5-" or "-5", so it is rejected before parsing. This
  // also means "-5" is never read as a negative count.
  if (text.find('-') != std::string_view::npos) return std::nullopt;
  const std::optional<NumberRange> n = ParseNumberRange(text, 0, kMaxFrameNumber);
  // Accepts only a single number, one whose range starts and ends on the same value.
  if (!n || n->first != n->last) return std::nullopt;
  return n->first;
}

// D: frames, or a time such as 2s or 0:00:01.500.
bool ReadLength(const CommandLine& line, const char* name, std::optional<FrameLength>& length, std::string& problem) {
  const std::string* text = line.Option(name);
  if (text == nullptr) return true;
  // Frames are tried first, so "50" means 50 frames. "2s" fails as a frame count and is then read
  // as a time.
  if (std::optional<std::int64_t> frames = FrameCount(*text)) {
    length = FrameLength{*frames, std::nullopt};
  } else if (std::optional<TypedTime> time = ParseTypedTime(*text, false)) {
    // For a time, the frame count is left at 0 and the time is stored in its place.
    length = FrameLength{0, std::move(*time)};
  } else {
    problem = std::string("--") + name + " must be frames, such as 50, or a time, such as 2s or 0:00:01.500";
    return false;
  }
  return true;
}

}  // namespace

// Every option is checked before Tidy runs, so a usage error leaves the files untouched.
int RunTidy(const CommandLine& line) {
  TidyRequest request;
  std::string problem;
  if (const std::string* gap = line.Option("min-gap")) {
    const std::optional<std::int64_t> frames = FrameCount(*gap);
    if (!frames) return TimingUsage(kGapProblem);
    request.min_gap = *frames;
  }
  // The first malformed length stops the checks, and its problem is the one reported.
  if (!ReadLength(line, "min-duration", request.min_duration, problem) ||
      !ReadLength(line, "max-duration", request.max_duration, problem))
    return TimingUsage(problem);
  if (const std::string* overlaps = line.Option("overlaps")) {
    if (*overlaps != "cut" && *overlaps != "keep") return TimingUsage("--overlaps must be cut or keep");
    // Any value other than "keep" or "cut" has already been rejected, so "cut" leaves
    // keep_overlaps false.
    request.keep_overlaps = *overlaps == "keep";
  }
  if (const std::string* fps = line.Option("fps"); fps && !(request.fps = ReadRateArgument("--fps", *fps, problem)))
    return TimingUsage(problem);
  request.keep_malformed = line.Option("keep-malformed") != nullptr;
  const bool json = line.Option("json") != nullptr;
  // Individual changes are requested only when they will appear in the JSON object.
  request.list_changes = json;

  const std::string& new_path = line.arguments[1];
  // When NEW is standard output, both the message and the JSON go to standard error, so they do
  // not mix into the file.
  std::FILE* to = MessageStream(new_path);
  const TidyResult result = Tidy(line.arguments[0], new_path, request);
  if (!json) return Present(result.outcome, to);
  // A refusal is said on standard error, and the object still tells it.
  const int refused = result.outcome.refused() ? Present(result.outcome, to) : kMessage;
  const int status = Present(Outcome::Message(TidyJson(result, new_path)), to);
  // A refused run that writes its JSON exits 2. If the JSON write fails, the exit is 1 regardless
  // of the refusal.
  return status == kMessage ? refused : status;
}

}  // namespace krel::cli
