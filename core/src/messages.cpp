// The texts that Krel shows.
#include "krel/messages.h"

#include <cmath>

#include "decimal.h"
#include "krel/align.h"
#include "krel/convert.h"
#include "krel/subtitle_cues.h"
#include "krel/frame_mapping.h"
#include "krel/frame_rate.h"
#include "krel/line_rule.h"
#include "krel/outcome.h"
#include "krel/subtitle_cues.h"
#include "krel/system_codes.h"
#include "krel/tidy.h"
#include "krel/time_text.h"
#include "text_pieces.h"
#include "utf8.h"

namespace krel {

using detail::AppendHexEscape;
using detail::Clock;
using detail::IsControlByte;
using detail::OrNone;

namespace {

// "%d errors found": the count is written this way for 1 too.
std::string ErrorsFound(std::int64_t errors) { return detail::Decimal(errors) + " errors found"; }

// The text has no full stop: GeneratedMessage adds one after it, and CheckErrorsMessage does not.
std::string CheckForDetails(std::string_view report_path) {
  std::string text = "Check ";
  text.append(report_path);
  text += " for details";
  return text;
}

std::string LineNumbered(const char* before, std::int64_t line, const char* after) {
  return before + detail::Decimal(line) + after;
}

// The file ("the reference" or "the original"), then what every reason for
// a file that is no subtitle file says after the reference's name.
std::string NotSubtitle(std::string_view file, const std::string& what) {
  // The static_assert checks at compile time that kNotSubtitleStart begins with "the reference".
  // That head is cut off and file is put in its place, so "the original" gets the same wording.
  constexpr std::string_view start = kNotSubtitleStart, reference = "the reference";
  static_assert(start.substr(0, reference.size()) == reference);
  return std::string(file) + std::string(start.substr(reference.size())) + what;
}

// The text ends in ": " so that a reason can follow.
std::string CannotReadAs(SubtitleKind kind) {
  return std::string("the reference cannot be read as ") + SubtitleKindName(kind) + ": ";
}

}  // namespace

// A JSON string, always UTF-8: '"', '\\' and control bytes escaped, UTF-8
// characters as they stand, and each byte that is no part of one (a path or
// a text in another encoding) as the lone surrogate U+DC00 + the byte,
// "\udc80" to "\udcff". No UTF-8 text holds those code points, so every
// byte can be had back (Python's surrogateescape does it).
std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      if (const std::size_t length = detail::Utf8Length(text, at); length != 0) {
        quoted.append(text.substr(at, length));
        at += length;
      } else {
        AppendHexEscape(quoted, "\\udc", byte);
        ++at;
      }
      continue;
    }
    // at moves on before the checks, so each continue below goes to the next byte.
    ++at;
    if (IsControlByte(byte)) {
      AppendHexEscape(quoted, "\\u00", byte);
      continue;
    }
    // Only the quote and the backslash get a backslash in front; every other byte below 0x80 that
    // is not a control byte stands as it is.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

// Stated and None have no fixed text here and fall through to "refused", as does any value outside
// the enum.
const char* RefusalText(Refusal why) noexcept {
  switch (why) {
    case Refusal::EmptyOriginalPath: return "the original path is empty";
    case Refusal::EmptyNewPath: return "the new path is empty";
    case Refusal::ZeroOffset: return kZeroOffsetReason;
    case Refusal::Stated:
    case Refusal::None: break;
  }
  return "refused";
}

// The four known codes get a name; any other code, such as 103, gives "I/O error 103".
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

// A full stop is added when the last byte is above '.' in byte order. "done" becomes "done.",
// while "done." and "done!" stay as they are, since '!' lies below '.'. A closing UTF-8 byte is
// above '.', and empty text stays empty.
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

// The two lines are broken with CR LF.
std::string CheckErrorsMessage(std::int64_t errors, std::string_view report_path) {
  return ErrorsFound(errors) + "\r\n" + CheckForDetails(report_path);
}

// With no errors only "<path> generated" is written. With 3 errors and report r.txt it reads
// "<path> generated (3 errors found)", then "Check r.txt for details." and the request to correct,
// each on its own CR LF line.
std::string GeneratedMessage(std::string_view new_path, std::int64_t errors,
                             std::string_view report_path) {
  std::string text(new_path);
  text += " generated";
  if (errors == 0) return text;
  return text + " (" + ErrorsFound(errors) + ")\r\n" + CheckForDetails(report_path) +
         ".\r\nPlease correct the errors and then try again.";
}

// After the generated message comes one CR LF line for each count that is not 0, in this fixed
// order, with the note last.
std::string RetimedMessage(std::string_view new_name, std::int64_t errors, std::string_view report_path,
                           const RetimeCounts& counts, std::string_view note) {
  std::string text = GeneratedMessage(new_name, errors, report_path);
  if (counts.unselected != 0)
    text += "\r\n" + detail::Decimal(counts.unselected) + " lines not selected, written unchanged";
  if (counts.unadjustable != 0)
    text += "\r\n" + detail::Decimal(counts.unadjustable) +
            " lines hold a frame number that cannot be adjusted, written unchanged";
  if (counts.clamped != 0) text += "\r\n" + detail::Decimal(counts.clamped) + " frame numbers clamped";
  if (counts.kept_malformed != 0)
    text += "\r\n" + detail::Decimal(counts.kept_malformed) + " malformed lines written unchanged in their places";
  if (!note.empty()) {
    text += "\r\n";
    text.append(note);
  }
  return text;
}

// Without from_rate only "scale <ratio>" is written, and to_rate is not read. Ratio "0.959", rates
// "25" and "23.976" and offset 0 give "scale 0.959, near the frame rates 25 to 23.976: fps 25
// 23.976 converts exactly". An offset of 12 puts " and an offset of 12 frames" before the colon
// and ", then shift 12" after the fps part.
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

// Both byte counts are written by Decimal128 from unsigned 64-bit values.
std::string CtrlZNote(std::uint64_t at, std::uint64_t after) {
  return "the input ends at a Ctrl-Z at byte " + detail::Decimal128(at) + "; " + detail::Decimal128(after) +
         " bytes after it are not read";
}

// NotARate gives the general form of a rate without the typed text; every other problem names
// what, then the typed text, then the problem.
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
      // The lowest terms are added only when they differ from the typed text, so a rate typed
      // already reduced is not repeated.
      return reduced == text ? reason : reason + ", " + reduced;
    }
    case RateProblem::NotARate:
    case RateProblem::None: break;
  }
  return reason;
}

std::string OutOfRangeReason(std::int64_t line, bool start, std::string_view frame) {
  // start picks the start or the end wording; the frame arrives already written as text.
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

std::string RateLineShapeReason(std::int64_t line, std::string_view written) {
  // At most the first 40 bytes are shown, with "..." when more follow.
  constexpr std::size_t kShown = 40;
  std::string shown(written.substr(0, kShown));
  if (written.size() > kShown) shown += "...";
  std::string text = line == 1 ? "line 1 would become " + shown
                               : LineNumbered("line ", line, " would become the new file's line 1 as ") + shown +
                                     " (the malformed lines before it are left out)";
  return text + ", which every command then reads as the frame-rate line";
}

// FrameBased, and any value outside the enum, falls through to "frame-based".
const char* SubtitleKindName(SubtitleKind kind) {
  switch (kind) {
    case SubtitleKind::SubRip: return "SubRip";
    case SubtitleKind::WebVTT: return "WebVTT";
    case SubtitleKind::Ass: return "ASS/SSA";
    case SubtitleKind::FrameBased: break;
  }
  return "frame-based";
}

std::string EmptyReferenceReason(std::string_view file) { return NotSubtitle(file, "it is empty"); }

std::string UnknownReferenceReason(std::int64_t line, std::string_view file) {
  return NotSubtitle(file, LineNumbered("line ", line,
                                        " is not a cue number, a SubRip time line, WEBVTT, an ASS/SSA section such "
                                        "as [Script Info] or a {start}{end} line"));
}

std::string NumberWithoutTimeReason(std::int64_t line, std::string_view file) {
  return NotSubtitle(file, LineNumbered("the number on line ", line, " is not followed by a SubRip time line"));
}

std::string UnreadableReferenceReason(SubtitleKind kind, std::int64_t line, std::int64_t damaged,
                                      std::int64_t cues) {
  std::string text = CannotReadAs(kind) +
                     LineNumbered("line ", line,
                                  kind == SubtitleKind::FrameBased ? " holds no frame numbers" : " holds no time");
  // The count of damaged cues is added only when more than one cue is damaged.
  if (damaged > 1) text += "; " + detail::Decimal(damaged) + " of its " + detail::Decimal(cues) + " cues are damaged";
  return text;
}

std::string NoCuesReason(SubtitleKind kind, std::int64_t last_line) {
  return CannotReadAs(kind) + LineNumbered("it ends at line ", last_line, " without a cue");
}

// LineNumbered's leading text carries " cues: line ", so the limit and the line join into one
// sentence.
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
  // A single stream gets its own wording. For track 2 of 3 streams the text ends "has no audio
  // stream 2: its 3 audio streams count from 0".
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

std::string NoSpeechReason(std::string_view path) { return "no speech found in " + std::string(path); }

namespace {

// A score in hundredths, written without the locale: "0.93".
std::string ScoreText(double score) {
  // The score is rounded half up to hundredths, and the remainder plus 100 with its first digit
  // dropped gives two digits. 0.934 gives 93, which reads "0.93"; 0.05 gives 5, and "105" cut to
  // "05" reads "0.05".
  const auto hundredths = static_cast<std::int64_t>(score * 100 + 0.5);
  return detail::Decimal(hundredths / 100) + "." + detail::Decimal(100 + hundredths % 100).substr(1);
}

// The time of a signed number of frames, "+0:00:12.480", halves away from 0.
std::string OffsetClock(std::int64_t frames, const Rate& rate) {
  // Zero and positive offsets get "+", negative ones "-"; Clock gets only the magnitude.
  const std::int64_t ms = OffsetMs(frames, rate);
  return (ms < 0 ? "-" : "+") + Clock(ms < 0 ? -ms : ms);
}

// How far above chance, in tenths: "24.1 above chance", "1.5 below chance".
std::string StandingText(double standing) {
  // Only the magnitude is rounded and written, and the sign picks the words. -1.46 gives 15
  // tenths, "1.5 below chance"; -0.04 rounds to 0 tenths and reads "0.0 above chance".
  const auto tenths = static_cast<std::int64_t>(std::abs(standing) * 10 + 0.5);
  return detail::Decimal(tenths / 10) + "." + detail::Decimal(tenths % 10) +
         (standing < 0 && tenths > 0 ? " below chance" : " above chance");
}

// The rates are named only when the candidate's ratio is not 1.
std::string CandidateText(const Alignment& alignment, const AlignCandidate& candidate, const Rate& rate) {
  std::string text = OffsetClock(candidate.offset, rate);
  const RateRatio& ratio = alignment.ratios[candidate.ratio];
  if (!ratio.IsOne()) text += " at " + ratio.from_name + " to " + ratio.to_name;
  return text;
}

}  // namespace

std::string FrameOffsetText(std::int64_t frames, const Rate& rate) {
  // "+" is added only above 0, and Decimal writes the minus: 1 gives "+1 frame (", -1 gives "-1
  // frame (", and 0 gives "0 frames (".
  return (frames > 0 ? "+" : "") + detail::Decimal(frames) + (frames == 1 || frames == -1 ? " frame (" : " frames (") +
         OffsetClock(frames, rate) + ")";
}

std::string AlignmentNote(const Alignment& alignment, const Rate& original_rate, OriginalRateSource source,
                          const std::optional<Rate>& video_rate, std::string_view reference) {
  // Offsets and their times are given at the video's rate when there is one, else at the
  // original's rate.
  const Rate rate = video_rate.value_or(original_rate);
  std::string text = "aligned to ";
  text.append(reference);
  // One run gives a single offset line; several runs give one line per range of lines.
  if (alignment.runs.size() == 1) {
    text += "\r\noffset " + FrameOffsetText(alignment.runs.front().offset, rate);
  } else {
    for (const AlignRun& run : alignment.runs)
      text += "\r\nlines " + detail::Decimal(run.first_line) + "-" + detail::Decimal(run.last_line) + ": offset " +
              FrameOffsetText(run.offset, rate);
  }
  const RateRatio& ratio = alignment.ratios[alignment.ratio];
  if (!ratio.IsOne()) text += "\r\nrates " + ratio.from_name + " to " + ratio.to_name;
  text += "\r\nscore " + ScoreText(alignment.score) + " (" + StandingText(alignment.standing) + "), runner-up " +
          ScoreText(alignment.runner_up.score) + " (" + StandingText(alignment.runner_up.standing) + ") at " +
          CandidateText(alignment, alignment.runner_up, rate);
  text += "\r\nrate " + RateName(original_rate) + " fps, from ";
  // Any source other than the first three reads "the video".
  text += source == OriginalRateSource::FrameRateLine ? "the file's frame-rate line"
          : source == OriginalRateSource::Option      ? "--fps"
          : source == OriginalRateSource::Chosen      ? "the rate chosen for the file"
                                                      : "the video";
  // This differs only when a video rate was given that is not the original's rate.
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
  // A run at the edge of the search first: a larger search may settle it.
  const AlignRun* least = nullptr;
  // The run shown is the first one at the edge of the search, else the first one that is not
  // clear, else the first run, so runs must not be empty.
  for (const AlignRun& run : alignment.runs)
    if (!least && run.at_edge) least = &run;
  for (const AlignRun& run : alignment.runs)
    if (!least && !run.clear) least = &run;
  if (!least) least = &alignment.runs.front();
  // The best candidate is built from the alignment's ratio with this run's offset and score, so
  // CandidateText names the mapping the run was fitted at.
  const AlignCandidate best{alignment.ratio, least->offset, least->score};
  std::string text = "no clear match: ";
  if (alignment.runs.size() > 1)
    text += "lines " + detail::Decimal(least->first_line) + "-" + detail::Decimal(least->last_line) + ": ";
  if (least->at_edge) {
    // The seconds as --max-offset takes them: "2", "2.479".
    const std::int64_t ms = alignment.max_offset_ms;
    // Milliseconds are written as seconds, with trailing zeros of the fraction dropped. 2479 gives
    // "2.479"; 2500 gives "1500", cut to "500", then "5", so "2.5"; 2000 gives "2".
    std::string seconds = detail::Decimal(ms / 1000);
    if (ms % 1000 != 0) {
      std::string decimals = detail::Decimal(1000 + ms % 1000).substr(1);
      while (decimals.back() == '0') decimals.pop_back();
      seconds += "." + decimals;
    }
    const AlignCandidate& edge = least->edge;
    // The edge candidate is the run's own best when its ratio and offset match; otherwise another
    // mapping reached the edge.
    const bool own = edge.ratio == alignment.ratio && edge.offset == least->offset;
    return text + (own ? "the best, " : "another mapping, ") +
           CandidateText(alignment, edge, rate) + " (" + StandingText(edge.standing) + ", score " +
           ScoreText(edge.score) + "), lies at the edge of the search, --max-offset " + seconds +
           ": a larger --max-offset may find the answer beyond it";
  }
  // Best and runner-up are told apart by how far they stand above chance,
  // so that comes first; the score (how much of the time falls on the
  // reference) can run the other way.
  return text + "the best stands " + StandingText(least->standing) + " at " + CandidateText(alignment, best, rate) +
         " (score " + ScoreText(least->score) + "), the runner-up " + StandingText(least->runner_up.standing) +
         " at " + CandidateText(alignment, least->runner_up, rate) + " (score " + ScoreText(least->runner_up.score) +
         ")";
}

std::string SpeedChangeProblem(std::string_view pair) {
  return "--rates " + std::string(pair) +
         " is no change of speed between a film's releases: FROM / TO must lie from 1/2 to 2, such as 25:23.976 or "
         "29.97:25";
}

std::string SpeechReferenceText(std::string_view path, int audio_track, double speech_fraction,
                                std::int64_t decoded_ms, std::int64_t skipped_ms) {
  std::string text(path);
  // The percentage is rounded half up, so 0.875 gives 88 and 0.874 gives 87; the skipped time
  // appears only when it is above 0.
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
  // The rate is shown only for a frame-based reference that has one.
  if (kind == SubtitleKind::FrameBased && rate) text += " at " + RateText(*rate) + " fps";
  return text + ", " + detail::Decimal(cues) + (cues == 1 ? " cue)" : " cues)");
}

namespace {

// The time that frames stand for, in the form the user typed: "-2.480 s"
// or "+0:01:02.320"; halves of a millisecond away from 0.
std::string BecameText(const TypedTime& typed, std::int64_t frames, const Rate& rate) {
  const std::int64_t ms = OffsetMs(frames, rate);
  const std::int64_t magnitude = ms < 0 ? -ms : ms;
  // A negative time gets "-"; a positive or zero time gets "+" only when the user typed "+".
  std::string text = ms < 0 ? "-" : typed.sign == '+' ? "+" : "";
  if (typed.clock) return text + Clock(magnitude);
  // In seconds form, 2480 ms gives "2", then "1480" cut to "480", so "2.480 s".
  return text + detail::Decimal(magnitude / 1000) + "." + detail::Decimal(1000 + magnitude % 1000).substr(1) + " s";
}

std::string AtRate(const Rate& rate) { return " at " + RateText(rate) + " fps"; }

}  // namespace

std::string TimeFramesNote(const TypedTime& time, std::int64_t frames, const Rate& rate, bool place) {
  // With place the text says which frame the time is; otherwise it gives a count, singular for 1
  // and -1.
  std::string text = time.text + (place ? " is frame " + detail::Decimal(frames)
                                        : " is " + detail::Decimal(frames) +
                                              (frames == 1 || frames == -1 ? " frame" : " frames"));
  text += AtRate(rate);
  // The time the frames come to is added only when the typed time is not a whole number of frames.
  if (!IsWholeFrames(time, rate)) text += ", " + BecameText(time, frames, rate);
  return text;
}

std::string ZeroTimeOffsetReason(const TypedTime& time, const Rate& rate) {
  return time.text + " is 0 frames" + AtRate(rate) + ", so nothing would move";
}

std::string TimeBeyondFramesReason(const TypedTime& time, std::int64_t frames, const Rate& rate) {
  return time.text + " is frame " + detail::Decimal(frames) + AtRate(rate) + ", above 2147483647";
}


namespace {

// "1 frame", "%d frames".
std::string Frames(std::int64_t n) { return detail::Decimal(n) + (n == 1 ? " frame" : " frames"); }

// A line of a note that counts: one for a count of 1, many for more.
void CountLine(std::string& text, std::int64_t count, const std::string& one, const std::string& many) {
  // A count of 0 adds nothing; CR LF goes between lines, with none before the first.
  if (count == 0) return;
  if (!text.empty()) text += "\r\n";
  text += detail::Decimal(count) + " " + (count == 1 ? one : many);
}

const char* TidyRuleName(TidyRule rule) {
  switch (rule) {
    case TidyRule::Overlap: return "overlap";
    case TidyRule::Gap: return "gap";
    case TidyRule::MaxDuration: return "max-duration";
    case TidyRule::MinDuration: break;
  }
  return "min-duration";
}

}  // namespace

// An unset duration reads as 0 frames in its texts, and each text appears only for a count that is
// not 0.
std::string TidyNote(const TidyCounts& counts, const TidyRules& rules) {
  std::string text;
  const std::string gap = Frames(rules.min_gap);
  const std::string shortest = Frames(rules.min_duration.value_or(0));
  const std::string longest = Frames(rules.max_duration.value_or(0));
  CountLine(text, counts.overlap, "end moved earlier for an overlap", "ends moved earlier for an overlap");
  CountLine(text, counts.gap, "end moved earlier for a gap of " + gap, "ends moved earlier for a gap of " + gap);
  CountLine(text, counts.max_duration, "end moved earlier for a maximum duration of " + longest,
            "ends moved earlier for a maximum duration of " + longest);
  CountLine(text, counts.min_duration, "end moved later for a minimum duration of " + shortest,
            "ends moved later for a minimum duration of " + shortest);
  CountLine(text, counts.still_short, "line stays shorter than " + shortest + ": the next line starts too soon",
            "lines stay shorter than " + shortest + ": the next line starts too soon");
  CountLine(text, counts.short_at_top, "line stays shorter than " + shortest + ": it would end past frame 2147483647",
            "lines stay shorter than " + shortest + ": they would end past frame 2147483647");
  CountLine(text, counts.still_close, "line stays closer than " + gap + " to the next line: it starts too soon",
            "lines stay closer than " + gap + " to the next line: it starts too soon");
  CountLine(text, counts.overlaps_kept, "overlap kept", "overlaps kept");
  CountLine(text, counts.overlaps_left, "overlap left: the next line starts no later than the one it overlaps",
            "overlaps left: the next line starts no later than the one it overlaps");
  CountLine(text, counts.backwards, "line ends before it starts, left as it is", "lines end before they start, left as they are");
  return text;
}

std::string DurationsCrossedReason(std::int64_t min_frames, std::int64_t max_frames) {
  return "the minimum duration of " + Frames(min_frames) + " is above the maximum of " + Frames(max_frames);
}

// Fields come in a fixed order. The message is empty for a refused outcome, and refusal carries a
// reason only for Stated, null otherwise.
std::string TidyJson(const TidyResult& result, std::string_view new_name) {
  const TidyRules& rules = result.rules;
  const TidyCounts& c = result.counts;
  // Unset durations go to OrNone, with "null" as the text for none.
  auto number = [](const auto& value) { return OrNone(value, "null"); };
  std::string json = std::string("{\"written\":") + (result.written ? "true" : "false");
  json += ",\"new\":" + JsonString(new_name);
  json += ",\"message\":" + JsonString(result.outcome.refused() ? std::string() : result.outcome.message);
  json += ",\"refusal\":" + (result.outcome.refusal == Refusal::Stated ? JsonString(result.outcome.reason) : "null");
  json += ",\"rules\":{\"min_gap\":" + detail::Decimal(rules.min_gap) + ",\"min_duration\":" +
          number(rules.min_duration) + ",\"max_duration\":" + number(rules.max_duration) + ",\"overlaps\":" +
          (rules.keep_overlaps ? "\"keep\"" : "\"cut\"") + "}";
  json += ",\"counts\":{\"overlap\":" + detail::Decimal(c.overlap) + ",\"gap\":" + detail::Decimal(c.gap) +
          ",\"max_duration\":" + detail::Decimal(c.max_duration) + ",\"min_duration\":" +
          detail::Decimal(c.min_duration) + ",\"still_short\":" + detail::Decimal(c.still_short) +
          ",\"still_close\":" + detail::Decimal(c.still_close) + ",\"overlaps_kept\":" +
          detail::Decimal(c.overlaps_kept) + ",\"overlaps_left\":" + detail::Decimal(c.overlaps_left) +
          ",\"backwards\":" + detail::Decimal(c.backwards) + ",\"short_at_top\":" + detail::Decimal(c.short_at_top) + "}";
  json += ",\"changes\":[";
  for (std::size_t k = 0; k < result.changes.size(); ++k) {
    const TidyChange& change = result.changes[k];
    // Every change after the first starts with a comma.
    json += (k == 0 ? "{\"line\":" : ",{\"line\":") + detail::Decimal(change.line) +
            ",\"start\":" + detail::Decimal(change.start) + ",\"end\":" + detail::Decimal(change.end) +
            ",\"new_end\":" + detail::Decimal(change.new_end) + ",\"rule\":\"" + TidyRuleName(change.rule) + "\"}";
  }
  return json + "]}";
}

std::string ConvertSideReason(SubtitleKind from, SubtitleKind to) {
  // A frame-based original can only go to times; any other kind is told it goes to frame-based,
  // not to the kind asked for.
  if (from == SubtitleKind::FrameBased)
    return "the original is frame-based: convert makes SubRip or WebVTT of it, not a frame-based file";
  return std::string("the original is ") + SubtitleKindName(from) + ": convert makes a frame-based file of it, not " +
         SubtitleKindName(to);
}

std::string UnknownEncodingReason(std::string_view name) { return "the system knows no encoding " + std::string(name); }

std::string NotAsciiEncodingReason(std::string_view name) {
  return std::string(name) +
         " does not keep ASCII as it is, which the frames, times and codes of a subtitle file are written in";
}

std::string UnconvertibleLineReason(std::int64_t line, std::string_view from, std::string_view to) {
  return LineNumbered("line ", line, " cannot be converted from ") + std::string(from) + " to " + std::string(to);
}

std::string NotUtf8LineReason(std::int64_t line, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The byte's high and low halves become two upper-case hex digits, so byte 0xC3 is written
  // "0xC3".
  const char digits[] = {'0', 'x', kHex[byte >> 4], kHex[byte & 15], '\0'};
  return LineNumbered("line ", line, " is not UTF-8: byte ") + digits + " is no part of a UTF-8 character there";
}

std::string NoOriginalCuesReason(SubtitleKind kind, std::int64_t last_line) {
  return std::string("the original cannot be read as ") + SubtitleKindName(kind) +
         LineNumbered(": it ends at line ", last_line, " without a cue");
}

std::string ConvertNote(const ConvertSummary& summary) {
  const ConvertCounts& c = summary.counts;
  // "cue" is used only for 1, and summary.rate_from_line names the frame-rate line or --fps as the
  // rate's source.
  std::string text = "converted " + detail::Decimal(c.cues) + (c.cues == 1 ? " cue from " : " cues from ") +
                     SubtitleKindName(summary.from) + " to " + SubtitleKindName(summary.to) + AtRate(summary.rate) +
                     (summary.rate_from_line ? ", the rate of the frame-rate line" : ", the rate of --fps");
  // The encoding line needs both encodings known.
  if (summary.from_encoding && summary.to_encoding)
    text += "\r\ntext converted from " + *summary.from_encoding + " to " + *summary.to_encoding;
  if (summary.mark_left_out) text += "\r\nthe UTF-8 mark is left out: the new file is " + summary.to_encoding.value_or("");
  CountLine(text, c.overlaps, "cue overlaps the cue before, written as it is", "cues overlap the cue before, written as they are");
  CountLine(text, c.out_of_order, "cue starts before the cue before, written as it is",
            "cues start before the cue before, written as they are");
  CountLine(text, c.backwards, "cue ends before it starts, written as it is", "cues end before they start, written as they are");
  CountLine(text, c.beyond_subrip, "time beyond 99:59:59,999, written with more hour digits",
            "times beyond 99:59:59,999, written with more hour digits");
  CountLine(text, c.other_codes, "other style code kept as it stands", "other style codes kept as they stand");
  CountLine(text, c.empty_rows, "empty text row left out: an empty line would end the cue",
            "empty text rows left out: an empty line would end the cue");
  CountLine(text, c.arrow_rows, "text row holds -->, which a reader may take for a time line",
            "text rows hold -->, which a reader may take for a time line");
  CountLine(text, c.bars, "cue holds a |, which a frame-based file shows as a line break",
            "cues hold a |, which a frame-based file shows as a line break");
  CountLine(text, c.settings, "cue setting left out", "cue settings left out");
  CountLine(text, c.texts_cut, "cue text longer than 64 KiB, the rest left out", "cue texts longer than 64 KiB, the rest left out");
  return text;
}

std::string FrameTimeText(std::int64_t frame, const Rate& rate) {
  // ms is frame times 1000 times den, divided by num through RoundHalfUp, with the product formed
  // in WideInt. Frame 25 at 25/1 fps gives 1000 ms, and a negative frame gets "-" before its
  // clock.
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
  // None, with no rule broken, gives an empty text.
  return "";
}

std::string TimingWindowTitle(std::string_view file_name) {
  std::string text(file_name);
  // The file name and the window's name are joined by an em dash, U+2014, written in UTF-8.
  return text + " \u2014 " + kTimingWindowName;
}

std::string DocumentSummary(std::int64_t lines, std::int64_t malformed, std::int64_t overlaps,
                            std::int64_t out_of_order, const std::optional<std::string>& rate_text,
                            const std::optional<Rate>& rate, bool mark) {
  std::string text = LinesText(lines) + ", " + detail::Decimal(malformed) + " malformed, " +
                     detail::Decimal(overlaps) + " overlapping, " + detail::Decimal(out_of_order) + " out of order";
  // The frame-rate line is named only when both its text and its rate are present; the parts are
  // set apart by a middle dot.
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

// Unlike RetimedMessage, the counts follow on the same line after commas, and the note comes after
// "; ".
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

// The questions break lines with LF alone, where the notes above use CR LF.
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

std::string LineTooLongReason(std::int64_t line, std::size_t longest, std::string_view of) {
  std::string text = "line " + detail::Decimal(line);
  // The "of" part is left out when no name is given.
  if (!of.empty()) text += " of " + std::string(of);
  return text + " is longer than the " + detail::Decimal(static_cast<std::int64_t>(longest)) + " bytes a line may hold";
}

std::string StreamReferenceReason(std::string_view path) {
  // "-" stands for standard input.
  const std::string named = path == "-" ? "on standard input" : std::string(path);
  return "the reference " + named +
         " is no subtitle text, and a video reference must be a regular file, not a pipe, a device or standard input";
}

std::string SameStreamReason(std::string_view path) {
  const std::string named = path == "-" ? "standard input" : std::string(path);
  return "the original and the reference are both " + named + ", whose bytes come only once: give one of them as a file";
}

std::string FileErrorMessage(int code, std::string_view path) { return InOutErrorMessage(code) + ": " + std::string(path); }

std::string OnlyBlanksReason(std::size_t bytes, std::int64_t last_line, std::string_view file) {
  return NotSubtitle(file, "its first " + detail::Decimal(static_cast<std::int64_t>(bytes)) + " bytes, up to line " +
                               detail::Decimal(last_line) + ", hold only blank lines");
}

std::string LongKindLineReason(std::int64_t line, std::size_t longest, std::string_view file) {
  // LineTooLongReason is called without a file name, since NotSubtitle already puts the file
  // first.
  return NotSubtitle(file, LineTooLongReason(line, longest));
}

std::string LoneCrNote(std::int64_t line) {
  // The note starts with "; " so that it follows another reason.
  return LineNumbered("; line ", line,
                      " holds a CR that no LF follows, and lines that end in a CR alone are read as one: save the "
                      "file with LF or CR LF line ends");
}

}  // namespace krel
