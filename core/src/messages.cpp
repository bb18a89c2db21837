// The texts that Krel shows.
#include "krel/messages.h"

#include "decimal.h"
#include "krel/align.h"
#include "krel/file_info.h"
#include "krel/frame_mapping.h"
#include "krel/frame_rate.h"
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
  return kNotSubtitleStart + what;
}

std::string CannotReadAs(SubtitleKind kind) {
  return std::string("the reference cannot be read as ") + SubtitleKindName(kind) + ": ";
}

// h:mm:ss.mmm, the hours as many digits as they take.
std::string Clock(WideInt ms) {
  auto two = [](WideInt v) {
    return std::string(1, static_cast<char>('0' + static_cast<int>(v / 10))) + static_cast<char>('0' + static_cast<int>(v % 10));
  };
  std::string millis = detail::Decimal(static_cast<std::int64_t>(1000 + ms % 1000)).substr(1);
  return detail::WideDecimal(ms / 3600000) + ":" + two(ms / 60000 % 60) + ":" + two(ms / 1000 % 60) + "." + millis;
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

std::string StreamErrorMessage(int code, std::string_view stream) {
  std::string text = InOutErrorMessage(code) + " on ";
  text.append(stream);
  return text;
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

std::string SyncScaleNote(std::string_view ratio, const char* from_rate, const char* to_rate,
                          std::int64_t offset) {
  std::string text = "scale ";
  text.append(ratio);
  if (from_rate == nullptr) return text;
  text += std::string(", near the frame rates ") + from_rate + " to " + to_rate;
  const std::string fps = std::string("fps ") + from_rate + " " + to_rate;
  if (offset == 0) return text + ": " + fps + " converts exactly";
  const std::string frames = detail::Decimal(offset);
  return text + " and an offset of " + frames + " frames: " + fps + ", then shift " + frames + ", converts exactly";
}

std::string RateLineKeptNote(std::string_view rate, bool selection) {
  std::string text = "the frame-rate line still states ";
  text.append(rate);
  if (selection) text += ": lines outside the selection stay at that rate";
  return text;
}

std::string CtrlZNote(std::uint64_t at, std::uint64_t after) {
  return "the input ends at a Ctrl-Z at byte " + detail::WideDecimal(at) + "; " + detail::WideDecimal(after) +
         " bytes after it are not read";
}

std::string RateReason(std::string_view what, std::string_view text, const RateReading& reading) {
  std::string reason(what);
  if (reading.problem == RateProblem::NotARate)
    return reason + " must be a frame rate such as 25, 29.5, 23.976 or 24000/1001, above 0 and at most 1000";
  reason += ' ';
  reason.append(text);
  switch (reading.problem) {
    case RateProblem::TooManyDecimals:
      return reason + " has more than " + detail::Decimal(static_cast<std::int64_t>(kMaxRateDecimals)) + " digits after the decimal point";
    case RateProblem::TooManyDigits:
      return reason + " has a term of more than " + detail::Decimal(static_cast<std::int64_t>(kMaxRateDigits)) +
             " digits";
    case RateProblem::DividesByZero: return reason + " divides by 0";
    case RateProblem::Zero: return reason + " is 0, and a rate must be above 0";
    case RateProblem::AboveMax: return reason + " is above " + detail::Decimal(kMaxRate) + " frames a second";
    case RateProblem::TermAboveMax: {
      reason += " has a term above " + detail::Decimal(kMaxRateTerm) + " in lowest terms";
      const std::string reduced = RateText(reading.reduced);
      return reduced == text ? reason : reason + ", " + reduced;
    }
    case RateProblem::NotARate:
    case RateProblem::None: break;
  }
  return reason;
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


std::string MediaUnreadableMessage(std::string_view path, std::string_view reason) {
  std::string text(path);
  text += " cannot be read as media: ";
  text.append(reason);
  return text;
}

std::string MediaEmptyMessage(std::string_view path) { return std::string(path) + " is empty"; }

std::string NoAudioStreamMessage(std::string_view path) { return std::string(path) + " has no audio stream"; }

std::string MissingAudioTrackMessage(std::string_view path, std::int64_t track, std::int64_t tracks) {
  std::string text = std::string(path) + " has no audio stream " + detail::Decimal(track);
  if (tracks == 1) return text + ": its one audio stream is 0";
  return text + ": its " + detail::Decimal(tracks) + " audio streams count from 0";
}

std::string AudioCodecMessage(std::string_view path, std::string_view codec) {
  std::string text(path);
  text += " has audio in a format that cannot be decoded: ";
  text.append(codec);
  return text;
}

std::string AudioUndecodableMessage(std::string_view path, std::string_view reason) {
  std::string text = "the audio of ";
  text.append(path);
  text += " cannot be decoded: ";
  text.append(reason);
  return text;
}

std::string NoSoundMessage(std::string_view path) { return "the audio of " + std::string(path) + " holds no sound"; }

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
  else if (std::optional<WideInt> ms = info.DurationMs())
    text += Clock(*ms) + " at " + RateText(*info.rate) + " fps";
  else
    text += "unknown (no frame rate)";
  text += "\noverlaps: " + detail::Decimal(info.overlaps);
  text += "\nout of order: " + detail::Decimal(info.out_of_order);
  text += "\nlongest line: ";
  text += info.longest_line == 0 ? std::string("none")
                                 : "line " + detail::Decimal(info.longest_line) + ", " +
                                       detail::Decimal(info.longest_bytes) + " bytes";
  text += "\nctrl-z: " + (info.ctrl_z ? CtrlZNote(info.ctrl_z->at, info.ctrl_z->after) : std::string("none"));
  return text;
}

std::string InfoJson(const FileInfo& info) {
  const std::optional<WideInt> ms = info.DurationMs();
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
  json += ",\"duration_ms\":" + (ms ? detail::WideDecimal(*ms) : std::string("null"));
  json += ",\"overlaps\":" + detail::Decimal(info.overlaps);
  json += ",\"out_of_order\":" + detail::Decimal(info.out_of_order);
  json += ",\"longest_line\":" +
          (info.longest_line == 0 ? std::string("null") : detail::Decimal(info.longest_line));
  json += ",\"longest_line_bytes\":" + detail::Decimal(info.longest_bytes);
  json += ",\"ctrl_z_byte\":" + (info.ctrl_z ? detail::WideDecimal(info.ctrl_z->at) : std::string("null"));
  json += ",\"bytes_after_ctrl_z\":" +
          (info.ctrl_z ? detail::WideDecimal(info.ctrl_z->after) : std::string("null")) + "}";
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

std::string AlignmentNote(const Alignment& alignment, const Rate& original_rate, OriginalRateSource source,
                          const std::optional<Rate>& video_rate, std::string_view reference) {
  const Rate rate = video_rate.value_or(original_rate);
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
  text += "\r\nrate " + RateName(original_rate) + " fps, from ";
  text += source == OriginalRateSource::FrameRateLine ? "the file's frame-rate line"
          : source == OriginalRateSource::Option      ? "--fps"
          : source == OriginalRateSource::Chosen      ? "the rate chosen for the file"
                                                      : "the video";
  if (!(rate == original_rate)) text += "\r\nthe new file at the video's " + RateName(rate) + " fps";
  if (!alignment.clear) text += "\r\nno clear match: written as --force asks";
  return text;
}

std::string RatesApartReason(const Rate& rate, const Rate& video_rate) {
  return "the rates " + RateName(rate) + " and " + RateName(video_rate) + " cannot be combined exactly";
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

std::string SpeechReferenceText(std::string_view path, int audio_track, double speech_fraction,
                                std::int64_t decoded_ms, std::int64_t skipped_ms) {
  std::string text(path);
  text += " (speech in audio track " + detail::Decimal(audio_track) + ": " +
          detail::Decimal(static_cast<std::int64_t>(speech_fraction * 100 + 0.5)) + " % of " + Clock(decoded_ms);
  if (skipped_ms > 0) text += ", " + Clock(skipped_ms) + " skipped";
  return text + ")";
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
