// info's report and its lists, as text and as JSON.
#include "krel/file_info.h"
#include "krel/line_listing.h"

#include "krel/messages.h"
#include "krel/time_text.h"
#include "text_pieces.h"

namespace krel {

using detail::AppendHexEscape;
using detail::Clock;
using detail::IsControlByte;
using detail::OrNone;

// Builds a report with one "label: value" pair per line, joined by "\n" and with no trailing
// newline; a missing value prints as "none".
std::string InfoText(const FileInfo& info) {
  std::string text = "lines: " + detail::Decimal(info.lines);
  text += "\nmalformed lines: " + detail::Decimal(info.malformed);
  text += "\nframe-rate line: " + info.frame_rate_line.value_or("none");
  text += std::string("\nbyte-order mark: ") + (info.utf8_mark ? "UTF-8" : "none");
  text += "\nfirst start frame: " + OrNone(info.first_start, "none");
  text += "\nlast start frame: " + OrNone(info.last_start, "none");
  text += "\nduration: ";
  // There are three cases: no last frame gives "none", a duration from DurationMs gives the clock
  // time and the rate, and a last frame whose duration cannot be worked out gives "unknown (no
  // frame rate)".
  if (!info.last_frame)
    text += "none";
  else if (std::optional<WideInt> ms = info.DurationMs())
    text += Clock(*ms) + " at " + RateText(*info.rate) + " fps";
  else
    text += "unknown (no frame rate)";
  text += "\noverlaps: " + detail::Decimal(info.overlaps);
  text += "\nout of order: " + detail::Decimal(info.out_of_order);
  text += "\nlongest line: ";
  // A longest_line of 0 means no line was counted, so the byte count is shown only beside a real
  // line number.
  text += info.longest_line == 0 ? std::string("none")
                                 : "line " + detail::Decimal(info.longest_line) + ", " +
                                       detail::Decimal(info.longest_bytes) + " bytes";
  // With no Ctrl-Z the field reads "none"; otherwise CtrlZNote words the byte position and the
  // count of bytes after it.
  text += "\nctrl-z: " + (info.ctrl_z ? CtrlZNote(info.ctrl_z->at, info.ctrl_z->after) : std::string("none"));
  return text;
}

// Gives the same facts as InfoText as one JSON object with its keys in a fixed order, writing null
// where the text writes "none", and adds last_frame and duration_ms.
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
  // The rate is a JSON string because RateText can give a fraction such as "30000/1001".
  json += ",\"frame_rate\":" + (info.rate ? JsonString(RateText(*info.rate)) : "null");
  json += ",\"duration\":" + (ms ? JsonString(Clock(*ms)) : "null");
  json += ",\"duration_ms\":" + (ms ? detail::Decimal128(*ms) : std::string("null"));
  json += ",\"overlaps\":" + detail::Decimal(info.overlaps);
  json += ",\"out_of_order\":" + detail::Decimal(info.out_of_order);
  // As in the text report, 0 means no longest line and becomes null, while longest_line_bytes
  // below is written as a number in every case.
  json += ",\"longest_line\":" +
          (info.longest_line == 0 ? std::string("null") : detail::Decimal(info.longest_line));
  json += ",\"longest_line_bytes\":" + detail::Decimal(info.longest_bytes);
  json += ",\"ctrl_z_byte\":" + (info.ctrl_z ? detail::Decimal128(info.ctrl_z->at) : std::string("null"));
  json += ",\"bytes_after_ctrl_z\":" +
          (info.ctrl_z ? detail::Decimal128(info.ctrl_z->after) : std::string("null")) + "}";
  return json;
}

namespace {

// The first bytes that a list shows, cut before a UTF-8 character's
// continuation so that no character is broken.
std::string_view ListedBytes(const ListedLine& line) {
  // cut is the smaller of the head's size and kListedBytes. Only when that leaves part of the line
  // unshown does it step back over up to three UTF-8 continuation bytes. For example, if the bytes
  // at cut and cut+1 are 82 AC of a character E2 82 AC that starts at cut-1, cut drops to the E2
  // and the whole character is left out.
  std::size_t cut = line.head.size() < kListedBytes ? line.head.size() : kListedBytes;
  if (static_cast<std::int64_t>(cut) < line.bytes)
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(line.head[cut]) & 0xC0) == 0x80; ++back)
      --cut;
  return line.head.substr(0, cut);
}

// A missing frame shows as "?", so a line with only its start known reads "frames 12-?".
std::string OrUnknown(const std::optional<std::int32_t>& frame) { return frame ? detail::Decimal(*frame) : "?"; }

}  // namespace

// Writes "line N (B bytes), frames S-E, clockS-clockE: text...", where the byte count appears only
// for the Longest list, the frames appear when either one is known, and the clock times also need
// the line's rate.
std::string ListedLineText(ListKind kind, const ListedLine& line) {
  std::string text = "line " + detail::Decimal(line.number);
  if (kind == ListKind::Longest) text += " (" + detail::Decimal(line.bytes) + " bytes)";
  if (line.start || line.end) text += ", frames " + OrUnknown(line.start) + "-" + OrUnknown(line.end);
  if (line.rate && (line.start || line.end)) {
    auto clock = [&line](const std::optional<std::int32_t>& frame) {
      return frame ? Clock(FrameToMs(*frame, *line.rate)) : std::string("?");
    };
    text += ", " + clock(line.start) + "-" + clock(line.end);
  }
  text += ": ";
  const std::string_view shown = ListedBytes(line);
  // Control bytes are written as "\x" plus their hex value, and every other byte, UTF-8 included,
  // is copied unchanged.
  for (char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControlByte(byte))
      AppendHexEscape(text, "\\x", byte);
    else
      text += c;
  }
  // The "..." tells the reader that the shown text is shorter than the line's full byte count.
  if (static_cast<std::int64_t>(shown.size()) < line.bytes) text += "...";
  return text;
}

// Gives the same line as a JSON object, with millisecond and clock fields set only when both the
// frame and the rate are known, and with "cut" true when the text was shortened.
std::string ListedLineJson(const ListedLine& line) {
  auto ms = [&line](const std::optional<std::int32_t>& frame) -> std::optional<WideInt> {
    if (!frame || !line.rate) return std::nullopt;
    return FrameToMs(*frame, *line.rate);
  };
  auto clock = [](const std::optional<WideInt>& at) { return at ? JsonString(Clock(*at)) : "null"; };
  auto number = [](const std::optional<WideInt>& at) { return at ? detail::Decimal128(*at) : "null"; };
  const std::optional<WideInt> start_ms = ms(line.start), end_ms = ms(line.end);
  const std::string_view shown = ListedBytes(line);
  return "{\"line\":" + detail::Decimal(line.number) + ",\"start_frame\":" + OrNone(line.start, "null") +
         ",\"end_frame\":" + OrNone(line.end, "null") + ",\"start\":" + clock(start_ms) + ",\"end\":" + clock(end_ms) +
         ",\"start_ms\":" + number(start_ms) + ",\"end_ms\":" + number(end_ms) +
         ",\"bytes\":" + detail::Decimal(line.bytes) + ",\"text\":" + JsonString(shown) +
         ",\"cut\":" + (static_cast<std::int64_t>(shown.size()) < line.bytes ? "true" : "false") + "}";
}

}  // namespace krel
