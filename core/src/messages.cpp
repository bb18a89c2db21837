// The texts that Krel shows.
#include "krel/messages.h"

#include "decimal.h"
#include "krel/file_info.h"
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

}  // namespace krel
