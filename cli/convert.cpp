// krel-cli convert: the target from --to or NEW's name, the rate, the
// encodings; the core does the rest.
#include "convert.h"

#include <string>

#include "krel/convert.h"
#include "krel/messages.h"
#include "commands.h"
#include "present.h"

namespace krel::cli {
namespace {

// Pairs each extension or --to name with the subtitle kind it selects. Both "sub" and "txt" give a
// frame-based file.
struct Target {
  std::string_view name;  // --to, and the extension
  SubtitleKind kind;
};
// The order matters: RunConvert checks --to against only the first three entries, so "txt" is
// accepted only as NEW's extension.
constexpr Target kTargets[] = {{"srt", SubtitleKind::SubRip},
                               {"vtt", SubtitleKind::WebVTT},
                               {"sub", SubtitleKind::FrameBased},
                               {"txt", SubtitleKind::FrameBased}};

// Case-insensitive for ASCII letters. Setting bit 0x20 on both bytes makes 'S' and 's' equal, so
// "SRT" matches "srt". Strings of different lengths never match.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// Reads the text after the last dot as the extension, so "movie.SRT" gives SubRip.
std::optional<SubtitleKind> TargetFromName(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A '/' after the last dot means the dot belongs to a folder name, as in "dir.v2/out", so the
  // name gives no extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return std::nullopt;
  for (const Target& target : kTargets)
    if (SameNoCase(path.substr(dot + 1), target.name)) return target.kind;
  return std::nullopt;
}

}  // namespace

// The target comes from --to when given, otherwise from NEW's extension. Every option is checked
// before Convert runs, so a wrong command line reads and writes no file.
int RunConvert(const CommandLine& line) {
  ConvertRequest request;
  const std::string& new_path = line.arguments[1];
  if (const std::string* to = line.Option("to")) {
    std::optional<SubtitleKind> kind;
    for (std::size_t i = 0; i < 3; ++i)
      if (*to == kTargets[i].name) kind = kTargets[i].kind;
    if (!kind) return TimingUsage("--to must be srt, vtt or sub");
    request.target = *kind;
  } else if (std::optional<SubtitleKind> kind = TargetFromName(new_path)) {
    request.target = *kind;
  } else {
    return TimingUsage("convert cannot tell the format of NEW from its name: give --to srt, vtt or sub");
  }
  if (const std::string* fps = line.Option("fps")) {
    std::string problem;
    request.fps = ReadRateArgument("--fps", *fps, problem);
    if (!request.fps) return TimingUsage(problem);
    // Keeps the rate text as the user typed it, next to the parsed rate.
    request.fps_text = *fps;
  }
  // Each pair links an option name to the request field it fills. A missing option leaves that
  // field unset, and an empty value is a usage error.
  for (auto [name, encoding] : {std::pair{"from-encoding", &request.from_encoding},
                                std::pair{"to-encoding", &request.to_encoding}}) {
    const std::string* value = line.Option(name);
    if (value == nullptr) continue;
    if (value->empty()) return TimingUsage(std::string("--") + name + " needs the name of an encoding");
    *encoding = *value;
  }
  // The encoding name is compared without regard to case, and both "utf-8" and "utf8" are
  // accepted.
  if (request.target == SubtitleKind::WebVTT && request.to_encoding && !SameNoCase(*request.to_encoding, "utf-8") &&
      !SameNoCase(*request.to_encoding, "utf8"))
    return TimingUsage("WebVTT is always UTF-8: --to-encoding cannot make it another encoding");
  return Present(Convert(line.arguments[0], new_path, request), MessageStream(new_path));
}

}  // namespace krel::cli
