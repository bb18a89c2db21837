// Every text that Krel shows the user: the messages of the commands and the
// texts of the failures. Each text is written once, here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krel {

struct FileInfo;
struct RateReading;

// Failures.
// "File not found", "Invalid filename", "Too many open files",
// "File access denied", or "I/O error %d" for every other code.
std::string InOutErrorMessage(int code);
// The same text for a standard stream: "%s on %s", such as "I/O error 6 on
// standard input" for a closed one.
std::string StreamErrorMessage(int code, std::string_view stream);
inline constexpr const char* kStandardInputName = "standard input";
// "Cannot create file %s", with the path as given.
std::string CreateErrorMessage(std::string_view path);
// The system stored fewer bytes than the text held.
inline constexpr const char* kWriteErrorMessage = "Stream write error";
// What a front end shows when a command runs out of memory (std::bad_alloc),
// the one failure that does not come from a file operation.
inline constexpr const char* kOutOfMemoryMessage = "Out of memory";

// A failure text as the error box shows it: a full stop is appended when the
// text is not empty and its last byte is above '.' (bytes count as unsigned).
std::string ErrorBoxText(std::string_view text);

// Messages of commands that went through.
// "No errors found in %s", with the original's file-name part.
std::string NoErrorsMessage(std::string_view original_name);
// "%d errors found\r\nCheck %s for details", the check's message.
std::string CheckErrorsMessage(std::int64_t errors, std::string_view report_path);
// "%s generated", with the new path, and when lines were malformed
// " (%d errors found)\r\nCheck %s for details.\r\nPlease correct the errors
// and then try again."
std::string GeneratedMessage(std::string_view new_path, std::int64_t errors,
                             std::string_view report_path);

// The timing commands (shift, fps, sync, info).
// How the message names "-" as the new path, and how "Cannot create file"
// names standard output.
inline constexpr const char* kStandardOutputName = "standard output";
// What a timing command counts beside generate's message.
struct RetimeCounts {
  std::int64_t unselected = 0;    // well-formed lines outside the selection
  std::int64_t unadjustable = 0;  // selected lines with a number that cannot be adjusted
  std::int64_t clamped = 0;       // frame numbers set to 0 or 2147483647
};
// GeneratedMessage, then a line for each count that is not 0:
// "%d lines not selected, written unchanged",
// "%d lines hold a frame number that cannot be adjusted, written unchanged",
// "%d frame numbers clamped", and the note, when there is one.
std::string RetimedMessage(std::string_view new_name, std::int64_t errors, std::string_view report_path,
                           const RetimeCounts& counts, std::string_view note);
// "scale %s" with the ratio, and when two common rates are in nearly that
// ratio ", near the frame rates %s to %s: fps %s %s converts exactly"; with
// an offset that is not 0 the rates and the offset together:
// ", near the frame rates %s to %s and an offset of %d frames: fps %s %s,
// then shift %d, converts exactly".
std::string SyncScaleNote(std::string_view ratio, const char* from_rate, const char* to_rate,
                          std::int64_t offset);
// "the frame-rate line still states %s", and for a selection that leaves
// subtitle lines out ": lines outside the selection stay at that rate".
std::string RateLineKeptNote(std::string_view rate, bool selection);
// "the input ends at a Ctrl-Z at byte %d; %d bytes after it are not read",
// with the count of the bytes before it.
std::string CtrlZNote(std::uint64_t at, std::uint64_t after);

// Why a rate cannot be used, with what it is (such as "TO-RATE" or
// kRateLineRate) and the rate as typed:
//   "%s must be a frame rate such as 25, 29.5, 23.976 or 24000/1001, above 0 and at most 1000"
//   "%s %s has more than 9 digits after the decimal point"
//   "%s %s has a term of more than 13 digits"
//   "%s %s divides by 0"
//   "%s %s is 0, and a rate must be above 0"
//   "%s %s is above 1000 frames a second"
//   "%s %s has a term above 2147483647 in lowest terms, %d/%d" (without the
//   fraction when it is the rate as typed)
std::string RateReason(std::string_view what, std::string_view text, const RateReading& reading);
inline constexpr const char* kRateLineRate = "the frame-rate line's rate";

// The reasons of a refused timing command.
// "line %d would start at frame %s" or "line %d would end at frame %s".
std::string OutOfRangeReason(std::int64_t line, bool start, std::string_view frame);
inline constexpr const char* kNoFrameRateLineReason = "the file has no frame-rate line";
inline constexpr const char* kSameAnchorLineReason = "the two anchors name the same line";
// "the file has %d lines, so it has no line %d"
std::string MissingAnchorReason(std::int64_t lines, std::int64_t anchor);
// "line %d is the frame-rate line"
std::string RateLineAnchorReason(std::int64_t anchor);
// "line %d is malformed"
std::string MalformedAnchorReason(std::int64_t anchor);
// "line %d has no start frame that can be read"
std::string UnreadableAnchorReason(std::int64_t anchor);
// "lines %d and %d both start at frame %d"
std::string SameStartAnchorReason(std::int64_t first, std::int64_t second, std::int64_t frame);
// "line %d starts later than line %d, but frame %d is not later than %d"
std::string CrossedAnchorReason(std::int64_t later_line, std::int64_t earlier_line, std::int64_t later_frame,
                                std::int64_t earlier_frame);

// The report of info, lines separated by LF:
//   lines: %d
//   malformed lines: %d
//   frame-rate line: %s | none
//   byte-order mark: UTF-8 | none
//   first start frame: %d | none
//   last start frame: %d | none
//   duration: h:mm:ss.mmm at %s fps | unknown (no frame rate) | none
//   overlaps: %d
//   out of order: %d
//   longest line: line %d, %d bytes | none
//   ctrl-z: CtrlZNote | none
std::string InfoText(const FileInfo& info);
// The same as one JSON object on one line, its keys in this order:
// lines, malformed_lines, frame_rate_line (string or null), utf8_mark (bool),
// first_start_frame, last_start_frame, last_frame (number or null),
// frame_rate (string such as "24000/1001", or null), duration (string
// "h:mm:ss.mmm", or null), duration_ms (number or null), overlaps,
// out_of_order, longest_line (number or null), longest_line_bytes,
// ctrl_z_byte and bytes_after_ctrl_z (numbers or null).
std::string InfoJson(const FileInfo& info);

}  // namespace krel
