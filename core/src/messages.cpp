// The texts that Krel shows.
#include "krel/messages.h"

#include "decimal.h"
#include "krel/align.h"
#include "krel/file_info.h"
#include "krel/frame_mapping.h"
#include "krel/line_rule.h"
#include "krel/subtitle_cues.h"
#include "krel/system_codes.h"

namespace krel {
namespace {

// "%d errors found": the count is written this way for 1 too.
std::string ErrorsFound(std::int64_t errors) { return detail::Decimal(errors) + " errors found"; }

std::string CheckForDetails(std::string_view report_path) {
  std::string text = "Check ";
  text.append(report_path);
  text += " for details";
  return text;
}

std::string LineNumbered(const char* before, std::int64_t line, const char* after) {
  return before + detail::Decimal(line) + after;
}

std::string NotSubtitle(const std::string& what) {
  return "the reference is not a subtitle file that Krel reads (SubRip, WebVTT, ASS/SSA or frame-based): " + what;
}

std::string CannotReadAs(SubtitleKind kind) {
  return std::string("the reference cannot be read as ") + SubtitleKindName(kind) + ": ";
}

// h:mm:ss.mmm, the hours as many digits as they take.
std::string Clock(std::int64_t ms) {
  auto two = [](std::int64_t v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); };
  std::string millis = detail::Decimal(1000 + ms % 1000).substr(1);
  return detail::Decimal(ms / 3600000) + ":" + two(ms / 60000 % 60) + ":" + two(ms / 1000 % 60) + "." + millis;
}

template <class T>
std::string OrNone(const std::optional<T>& value, const char* none) {
  return value ? detail::Decimal(*value) : std::string(none);
}

// A JSON string of text that holds no byte to escape but '"' and '\\'; the
// texts given are rates and clock times.
std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

std::string InOutErrorMessage(int code) {
  switch (code) {
    case code::kFileNotFound: return "File not found";
    case code::kPathNotFound: return "Invalid filename";
    case code::kTooManyOpenFiles: return "Too many open files";
    case code::kAccessDenied: return "File access denied";
    default: return "I/O error " + detail::Decimal(code);
  }
}

std::string CreateErrorMessage(std::string_view path) {
  std::string text = "Cannot create file ";
  text.append(path);
  return text;
}

std::string ErrorBoxText(std::string_view text) {
  std::string shown(text);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

std::string NoErrorsMessage(std::string_view original_name) {
  std::string text = "No errors found in ";
  text.append(original_name);
  return text;
}

std::string CheckErrorsMessage(std::int64_t errors, std::string_view report_path) {
  return ErrorsFound(errors) + "\r\n" + CheckForDetails(report_path);
}

std::string GeneratedMessage(std::string_view new_path, std::int64_t errors,
                             std::string_view report_path) {
  std::string text(new_path);
  text += " generated";
  if (errors == 0) return text;
  return text + " (" + ErrorsFound(errors) + ")\r\n" + CheckForDetails(report_path) +
         ".\r\nPlease correct the errors and then try again.";
}

std::string RetimedMessage(std::string_view new_name, std::int64_t errors, std::string_view report_path,
                           const RetimeCounts& counts, std::string_view note) {
  std::string text = GeneratedMessage(new_name, errors, report_path);
  if (counts.unselected != 0)
    text += "\r\n" + detail::Decimal(counts.unselected) + " lines not selected, written unchanged";
  if (counts.unadjustable != 0)
    text += "\r\n" + detail::Decimal(counts.unadjustable) +
            " lines hold a frame number that cannot be adjusted, written unchanged";
  if (counts.clamped != 0) text += "\r\n" + detail::Decimal(counts.clamped) + " frame numbers clamped";
  if (!note.empty()) {
    text += "\r\n";
    text.append(note);
  }
  return text;
}

std::string SyncScaleNote(std::string_view ratio, const char* from_rate, const char* to_rate) {
  std::string text = "scale ";
  text.append(ratio);
  if (from_rate == nullptr) return text;
  return text + ", near the frame rates " + from_rate + " to " + to_rate + ": fps " + from_rate + " " +
         to_rate + " converts exactly";
}

std::string OutOfRangeReason(std::int64_t line, bool start, std::string_view frame) {
  std::string text = LineNumbered("line ", line, start ? " would start at frame " : " would end at frame ");
  text.append(frame);
  return text;
}

std::string MissingAnchorReason(std::int64_t lines, std::int64_t anchor) {
  return "the file has " + detail::Decimal(lines) + " lines, so it has no line " + detail::Decimal(anchor);
}

std::string RateLineAnchorReason(std::int64_t anchor) {
  return LineNumbered("line ", anchor, " is the frame-rate line");
}

std::string MalformedAnchorReason(std::int64_t anchor) { return LineNumbered("line ", anchor, " is malformed"); }

std::string UnreadableAnchorReason(std::int64_t anchor) {
  return LineNumbered("line ", anchor, " has no start frame that can be read");
}

std::string SameStartAnchorReason(std::int64_t first, std::int64_t second, std::int64_t frame) {
  return LineNumbered("lines ", first, " and ") + detail::Decimal(second) + " both start at frame " +
         detail::Decimal(frame);
}

std::string CrossedAnchorReason(std::int64_t later_line, std::int64_t earlier_line, std::int64_t later_frame,
                                std::int64_t earlier_frame) {
  return LineNumbered("line ", later_line, " starts later than line ") + detail::Decimal(earlier_line) +
         ", but frame " + detail::Decimal(later_frame) + " is not later than " + detail::Decimal(earlier_frame);
}

const char* SubtitleKindName(SubtitleKind kind) {
  switch (kind) {
    case SubtitleKind::SubRip: return "SubRip";
    case SubtitleKind::WebVTT: return "WebVTT";
    case SubtitleKind::Ass: return "ASS/SSA";
    case SubtitleKind::FrameBased: break;
  }
  return "frame-based";
}

std::string EmptyReferenceReason() { return NotSubtitle("it is empty"); }

std::string UnknownReferenceReason(std::int64_t line) {
  return NotSubtitle(LineNumbered("line ", line,
                                  " is not a cue number, a SubRip time line, WEBVTT, an ASS/SSA section such as "
                                  "[Script Info] or a {start}{end} line"));
}

std::string NumberWithoutTimeReason(std::int64_t line) {
  return NotSubtitle(LineNumbered("the number on line ", line, " is not followed by a SubRip time line"));
}

std::string UnreadableReferenceReason(SubtitleKind kind, std::int64_t line, std::int64_t damaged,
                                      std::int64_t cues) {
  std::string text = CannotReadAs(kind) +
                     LineNumbered("line ", line,
                                  kind == SubtitleKind::FrameBased ? " holds no frame numbers" : " holds no time");
  if (damaged > 1) text += "; " + detail::Decimal(damaged) + " of its " + detail::Decimal(cues) + " cues are damaged";
  return text;
}

std::string NoCuesReason(SubtitleKind kind, std::int64_t last_line) {
  return CannotReadAs(kind) + LineNumbered("it ends at line ", last_line, " without a cue");
}

std::string TooManyCuesReason(std::int64_t limit, std::int64_t line) {
  return "the reference holds more than " + detail::Decimal(limit) + LineNumbered(" cues: line ", line, " starts one more");
}

std::string InfoText(const FileInfo& info) {
  std::string text = "lines: " + detail::Decimal(info.lines);
  text += "\nmalformed lines: " + detail::Decimal(info.malformed);
  text += "\nframe-rate line: " + info.frame_rate_line.value_or("none");
  text += std::string("\nbyte-order mark: ") + (info.utf8_mark ? "UTF-8" : "none");
  text += "\nfirst start frame: " + OrNone(info.first_start, "none");
  text += "\nlast start frame: " + OrNone(info.last_start, "none");
  text += "\nduration: ";
  if (!info.last_frame)
    text += "none";
  else if (std::optional<std::int64_t> ms = info.DurationMs())
    text += Clock(*ms) + " at " + RateText(*info.rate) + " fps";
  else
    text += "unknown (no frame rate)";
  text += "\noverlaps: " + detail::Decimal(info.overlaps);
  text += "\nout of order: " + detail::Decimal(info.out_of_order);
  text += "\nlongest line: ";
  text += info.longest_line == 0 ? std::string("none")
                                 : "line " + detail::Decimal(info.longest_line) + ", " +
                                       detail::Decimal(info.longest_bytes) + " bytes";
  return text;
}

std::string InfoJson(const FileInfo& info) {
  const std::optional<std::int64_t> ms = info.DurationMs();
  auto number = [](const auto& value) { return OrNone(value, "null"); };
  std::string json = "{\"lines\":" + detail::Decimal(info.lines);
  json += ",\"malformed_lines\":" + detail::Decimal(info.malformed);
  json += ",\"frame_rate_line\":" + (info.frame_rate_line ? JsonString(*info.frame_rate_line) : "null");
  json += std::string(",\"utf8_mark\":") + (info.utf8_mark ? "true" : "false");
  json += ",\"first_start_frame\":" + number(info.first_start);
  json += ",\"last_start_frame\":" + number(info.last_start);
  json += ",\"last_frame\":" + number(info.last_frame);
  json += ",\"frame_rate\":" + (info.rate ? JsonString(RateText(*info.rate)) : "null");
  json += ",\"duration\":" + (ms ? JsonString(Clock(*ms)) : "null");
  json += ",\"duration_ms\":" + number(ms);
  json += ",\"overlaps\":" + detail::Decimal(info.overlaps);
  json += ",\"out_of_order\":" + detail::Decimal(info.out_of_order);
  json += ",\"longest_line\":" +
          (info.longest_line == 0 ? std::string("null") : detail::Decimal(info.longest_line));
  json += ",\"longest_line_bytes\":" + detail::Decimal(info.longest_bytes) + "}";
  return json;
}

namespace {

// A score in hundredths, written without the locale: "0.93".
std::string ScoreText(double score) {
  const auto hundredths = static_cast<std::int64_t>(score * 100 + 0.5);
  return detail::Decimal(hundredths / 100) + "." + detail::Decimal(100 + hundredths % 100).substr(1);
}

// The time of a signed number of frames, "+0:00:12.480", halves away from 0.
std::string OffsetClock(std::int64_t frames, const Rate& rate) {
  const std::int64_t ms = OffsetMs(frames, rate);
  return (ms < 0 ? "-" : "+") + Clock(ms < 0 ? -ms : ms);
}

std::string CandidateText(const Alignment& alignment, const AlignCandidate& candidate, const Rate& rate) {
  std::string text = OffsetClock(candidate.offset, rate);
  const RateRatio& ratio = alignment.ratios[candidate.ratio];
  if (!ratio.IsOne()) text += " at " + ratio.from_name + " to " + ratio.to_name;
  return text;
}

}  // namespace

std::string FrameOffsetText(std::int64_t frames, const Rate& rate) {
  return (frames > 0 ? "+" : "") + detail::Decimal(frames) + (frames == 1 || frames == -1 ? " frame (" : " frames (") +
         OffsetClock(frames, rate) + ")";
}

std::string AlignmentNote(const Alignment& alignment, const Rate& rate, OriginalRateSource source,
                          std::string_view reference) {
  std::string text = "aligned to ";
  text.append(reference);
  if (alignment.runs.size() == 1) {
    text += "\r\noffset " + FrameOffsetText(alignment.runs.front().offset, rate);
  } else {
    for (const AlignRun& run : alignment.runs)
      text += "\r\nlines " + detail::Decimal(run.first_line) + "-" + detail::Decimal(run.last_line) + ": offset " +
              FrameOffsetText(run.offset, rate);
  }
  const RateRatio& ratio = alignment.ratios[alignment.ratio];
  if (!ratio.IsOne()) text += "\r\nrates " + ratio.from_name + " to " + ratio.to_name;
  text += "\r\nscore " + ScoreText(alignment.score) + ", runner-up " + ScoreText(alignment.runner_up.score) +
          " at " + CandidateText(alignment, alignment.runner_up, rate);
  text += "\r\nrate " + RateText(rate) + " fps, from ";
  text += source == OriginalRateSource::FrameRateLine ? "the file's frame-rate line"
          : source == OriginalRateSource::Option      ? "--fps"
          : source == OriginalRateSource::Chosen      ? "the rate chosen for the file"
                                                      : "the reference";
  if (!alignment.clear) text += "\r\nno clear match: written as --force asks";
  return text;
}

std::string NoClearMatchReason(const Alignment& alignment, const Rate& rate) {
  return NoClearMatchText(alignment, rate) + "; --force writes the best";
}

std::string NoClearMatchText(const Alignment& alignment, const Rate& rate) {
  const AlignRun* least = &alignment.runs.front();
  for (const AlignRun& run : alignment.runs)
    if (!run.clear) {
      least = &run;
      break;
    }
  const AlignCandidate best{alignment.ratio, least->offset, least->score};
  std::string text = "no clear match: ";
  if (alignment.runs.size() > 1)
    text += "lines " + detail::Decimal(least->first_line) + "-" + detail::Decimal(least->last_line) + ": ";
  return text + CandidateText(alignment, best, rate) + " scores " + ScoreText(least->score) + ", " +
         CandidateText(alignment, least->runner_up, rate) + " scores " + ScoreText(least->runner_up.score);
}

std::string SubtitleReferenceText(std::string_view path, SubtitleKind kind, std::int64_t cues,
                                  const std::optional<Rate>& rate) {
  std::string text(path);
  text += " (";
  text += SubtitleKindName(kind);
  if (kind == SubtitleKind::FrameBased && rate) text += " at " + RateText(*rate) + " fps";
  return text + ", " + detail::Decimal(cues) + (cues == 1 ? " cue)" : " cues)");
}

std::string FrameTimeText(std::int64_t frame, const Rate& rate) {
  const auto ms = static_cast<std::int64_t>(RoundHalfUp(WideInt{frame} * 1000 * rate.den, rate.num));
  return ms < 0 ? "-" + Clock(-ms) : Clock(ms);
}

const char* LineRuleBreakText(LineRuleBreak rule) {
  switch (rule) {
    case LineRuleBreak::Blank: return "a blank line";
    case LineRuleBreak::NoOpeningBrace: return "it does not begin with {";
    case LineRuleBreak::FirstGroup: return "a byte other than a digit in the first frame group";
    case LineRuleBreak::NoSecondGroup: return "the first frame group is not followed by {";
    case LineRuleBreak::SecondGroup: return "a byte other than a digit in the second frame group";
    case LineRuleBreak::TooShort: return "shorter than 5 bytes";
    case LineRuleBreak::None: break;
  }
  return "";
}

std::string TimingWindowTitle(std::string_view file_name) {
  std::string text(file_name);
  return text + " \u2014 " + kTimingWindowName;
}

std::string DocumentSummary(std::int64_t lines, std::int64_t malformed, std::int64_t overlaps,
                            std::int64_t out_of_order, const std::optional<std::string>& rate_text,
                            const std::optional<Rate>& rate, bool mark) {
  std::string text = LinesText(lines) + ", " + detail::Decimal(malformed) + " malformed, " +
                     detail::Decimal(overlaps) + " overlapping, " + detail::Decimal(out_of_order) + " out of order";
  if (rate_text && rate)
    text += " \u00B7 frame-rate line " + *rate_text + " (" + RateText(*rate) + " fps)";
  else
    text += " \u00B7 no frame-rate line";
  if (mark) text += " \u00B7 UTF-8 mark";
  return text;
}

std::string MalformedMark(LineRuleBreak rule) { return std::string("malformed: ") + LineRuleBreakText(rule); }

std::string WasText(std::string_view before) {
  std::string text = "was ";
  text.append(before);
  return text;
}

std::string AppliedStepMessage(std::string_view tool, std::int64_t changed, const RetimeCounts& counts,
                               std::string_view note) {
  std::string text(tool);
  text += ": " + LinesText(changed) + " changed";
  if (counts.unselected != 0) text += ", " + detail::Decimal(counts.unselected) + " not selected";
  if (counts.unadjustable != 0)
    text += ", " + detail::Decimal(counts.unadjustable) + " with a frame number that cannot be adjusted";
  if (counts.clamped != 0) text += ", " + detail::Decimal(counts.clamped) + " frame numbers clamped";
  if (!note.empty()) {
    text += "; ";
    text.append(note);
  }
  return text;
}

std::string UndoneMessage(std::string_view tool) { return "Undone: " + std::string(tool); }

std::string RedoneMessage(std::string_view tool) { return "Redone: " + std::string(tool); }

std::string ReplaceQuestion(std::string_view path) { return std::string(path) + " already exists.\nReplace it?"; }

std::string UnsavedQuestion(std::string_view file_name) {
  return "The timing fixes applied to " + std::string(file_name) + " are not saved.\nSave them first?";
}

std::string FieldProblem(std::string_view field, std::string_view what) {
  return std::string(field) + " must be " + std::string(what);
}

std::string SpeechReferenceText(std::string_view name) { return std::string(name) + " (speech in its sound)"; }

std::string TimedFileText(std::string_view name) {
  return std::string(name) +
         " holds times, not frame numbers: open the frame-numbered file to fix, then align it to this one with "
         "Timing > Align";
}

std::string ReadingText(std::string_view name) { return "Reading " + std::string(name); }

std::string AligningText(std::string_view name) { return "Aligning to " + std::string(name); }

std::string SavingText(std::string_view name) { return "Saving " + std::string(name); }

std::string LinesText(std::int64_t lines) { return detail::Decimal(lines) + (lines == 1 ? " line" : " lines"); }

}  // namespace krel
