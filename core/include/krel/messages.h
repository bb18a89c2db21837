// Every text that Krel shows the user: the messages of the commands and the
// texts of the failures. Each text is written once, here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krel {

struct FileInfo;

// Failures.
// "File not found", "Invalid filename", "Too many open files",
// "File access denied", or "I/O error %d" for every other code.
std::string InOutErrorMessage(int code);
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
// How the message names "-" as the new path.
inline constexpr std::string_view kStandardOutputName = "standard output";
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
// ratio ", near the frame rates %s to %s: fps %s %s converts exactly".
std::string SyncScaleNote(std::string_view ratio, const char* from_rate, const char* to_rate);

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

// The failures of reading a film's sound (krel_media's MediaError), each
// naming the file by its path as given.
// "%s cannot be read as media: %s", with FFmpeg's reason.
std::string MediaUnreadableMessage(std::string_view path, std::string_view reason);
// "%s is empty"
std::string MediaEmptyMessage(std::string_view path);
// "%s has no audio stream"
std::string NoAudioStreamMessage(std::string_view path);
// "%s has no audio stream %d: its %d audio streams count from 0"
// ("its one audio stream is 0" for one).
std::string MissingAudioTrackMessage(std::string_view path, std::int64_t track, std::int64_t tracks);
// "%s has audio in a format that cannot be decoded: %s", with the codec's name.
std::string AudioCodecMessage(std::string_view path, std::string_view codec);
// "the audio of %s cannot be decoded: %s", with FFmpeg's reason.
std::string AudioUndecodableMessage(std::string_view path, std::string_view reason);
// "the audio of %s holds no sound"
std::string NoSoundMessage(std::string_view path);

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
std::string InfoText(const FileInfo& info);
// The same as one JSON object on one line, its keys in this order:
// lines, malformed_lines, frame_rate_line (string or null), utf8_mark (bool),
// first_start_frame, last_start_frame, last_frame (number or null),
// frame_rate (string such as "24000/1001", or null), duration (string
// "h:mm:ss.mmm", or null), duration_ms (number or null), overlaps,
// out_of_order, longest_line (number or null), longest_line_bytes.
std::string InfoJson(const FileInfo& info);

}  // namespace krel
