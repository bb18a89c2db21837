// Every text that Krel shows the user: the messages of the commands and the
// texts of the failures. Each text is written once, here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krel {

struct Alignment;
struct TypedTime;
struct TidyCounts;
struct TidyRules;
struct TidyResult;
struct ConvertSummary;
struct Rate;
enum class OriginalRateSource;
enum class SubtitleKind;
struct RateReading;
enum class LineRuleBreak;
enum class Refusal;

// A JSON string: '"' and '\\' escaped, every control byte as \u00XX, UTF-8
// characters as they stand, and each byte that is no part of one as
// \udcNN, the lone surrogate U+DC00 + the byte, so that the JSON is UTF-8
// and loses no byte; the one writer of every command's --json.
std::string JsonString(std::string_view text);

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

// Why a command was refused, as krel-cli tells it: "the original path is
// empty", "the new path is empty" or "the frame offset is 0"; a stated
// refusal carries its own reason.
const char* RefusalText(Refusal why) noexcept;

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
  std::int64_t kept_malformed = 0;  // malformed lines written unchanged (--keep-malformed)
};
// GeneratedMessage, then a line for each count that is not 0:
// "%d lines not selected, written unchanged",
// "%d lines hold a frame number that cannot be adjusted, written unchanged",
// "%d frame numbers clamped", "%d malformed lines written unchanged in their
// places", and the note, when there is one.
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
inline constexpr const char* kReferenceRateLineRate = "the reference's frame-rate line's rate";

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
// A subtitle line that a run would write first in the shape of a frame-rate
// line, written as it would stand (its first 40 bytes): "line 1 would become
// %s, which every command then reads as the frame-rate line", or for a later
// line "line %d would become the new file's line 1 as %s (the malformed lines
// before it are left out), which every command then reads as the frame-rate
// line".
std::string RateLineShapeReason(std::int64_t line, std::string_view written);

// The reasons a reference for align is refused.
// "SubRip", "WebVTT", "ASS/SSA" or "frame-based".
const char* SubtitleKindName(SubtitleKind kind);
inline constexpr const char* kUtf16ReferenceReason = "the reference is UTF-16; convert it to UTF-8 first";
inline constexpr const char* kUtf16OriginalReason = "the original is UTF-16; save it as UTF-8 first";
inline constexpr const char* kNoReferenceRateReason =
    "the reference is frame-based and has no frame-rate line: give --reference-fps";
// "the reference is not a subtitle file that Krel reads (SubRip, WebVTT,
// ASS/SSA or frame-based): " and "it is empty", or "line %d is not a cue
// number, a SubRip time line, WEBVTT, an ASS/SSA section such as [Script
// Info] or a {start}{end} line", or "the number on line %d is not followed
// by a SubRip time line".
// file names what is read: the reference, or the original of convert.
std::string EmptyReferenceReason(std::string_view file = "the reference");
std::string UnknownReferenceReason(std::int64_t line, std::string_view file = "the reference");
std::string NumberWithoutTimeReason(std::int64_t line, std::string_view file = "the reference");
// "the reference cannot be read as %s: line %d holds no time" ("holds no
// frame numbers" for a frame-based one), and when more than one cue is
// damaged "; %d of its %d cues are damaged".
std::string UnreadableReferenceReason(SubtitleKind kind, std::int64_t line, std::int64_t damaged,
                                      std::int64_t cues);
// "the reference cannot be read as %s: it ends at line %d without a cue"
std::string NoCuesReason(SubtitleKind kind, std::int64_t last_line);
// "the reference holds more than %d cues: line %d starts one more"
std::string TooManyCuesReason(std::int64_t limit, std::int64_t line);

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


// The align command.
inline constexpr const char* kAlignNeedsRateReason = "the file has no frame-rate line: give its rate with --fps";
inline constexpr const char* kNoLinesToAlignReason = "the file has no subtitle line to align";
inline constexpr const char* kNoSpansToAlignReason = "the reference has no cue that lasts";
// "no speech found in %s": a video or sound reference in which no one
// speaks, named by its path as given.
std::string NoSpeechReason(std::string_view path);
// A whole-frame offset and its time at the rate: "+312 frames (+0:00:12.480)".
std::string FrameOffsetText(std::int64_t frames, const Rate& rate);
// What was found, for the message after "generated":
//   aligned to %s
//   offset %s | lines %d-%d: offset %s (one line a run)
//   rates %s to %s                                (when not 1)
//   score %.2f (%.1f above chance), runner-up %.2f (%.1f above chance) at %s
//   rate %s fps, from the file's frame-rate line | from --fps | from the video
//     | from the rate chosen for the file (the window's rate for the times)
//   the new file at the video's %s fps             (when it differs)
//   no clear match: written as --force asks       (when it was not clear)
// Offsets are frames of the new file, at the video's rate when there is one.
std::string AlignmentNote(const Alignment& alignment, const Rate& rate, OriginalRateSource source,
                          const std::optional<Rate>& video_rate, std::string_view reference);
// "the rates %s and %s cannot be combined exactly"
std::string RatesApartReason(const Rate& rate, const Rate& video_rate);
// "no clear match: the best stands %.1f above chance at %s (score %.2f), the
// runner-up %.1f above chance at %s (score %.2f); --force writes the best",
// or for a best at the edge of the search "no clear match: the best, %s
// (%.1f above chance, score %.2f), lies at the edge of the search,
// --max-offset %s: a larger --max-offset may find the answer beyond it;
// --force writes the best" ("another mapping, " for another ratio's at the
// edge that stands as a rival); after "lines %d-%d: " for a run. A standing
// under 0 reads "below chance".
std::string NoClearMatchReason(const Alignment& alignment, const Rate& rate);
// The same without "; --force writes the best", for a front end that offers
// its own way to write the best anyway.
std::string NoClearMatchText(const Alignment& alignment, const Rate& rate);
// "--rates %s is no change of speed between a film's releases: FROM / TO
// must lie from 1/2 to 2, such as 25:23.976 or 29.97:25"
std::string SpeedChangeProblem(std::string_view pair);

inline constexpr const char* kEmptyReferencePathReason = "the reference path is empty";
// How every reason for a reference that is no subtitle file starts.
inline constexpr const char* kNotSubtitleStart =
    "the reference is not a subtitle file that Krel reads (SubRip, WebVTT, ASS/SSA or frame-based): ";
// Added to it by a build without the media library.
inline constexpr const char* kNoMediaNote = "; this krel-cli reads no video or sound, only subtitle references";
// How the message names a video or sound reference:
// "film.mkv (speech in audio track 0: 38 % of 0:05:00.000, 0:00:01.200 skipped)",
// the skipped part only when there is one.
std::string SpeechReferenceText(std::string_view path, int audio_track, double speech_fraction,
                                std::int64_t decoded_ms, std::int64_t skipped_ms);
// How the message names a subtitle reference: "ref.srt (SubRip, 812 cues)",
// "ref.sub (frame-based at 25 fps, 812 cues)".
std::string SubtitleReferenceText(std::string_view path, SubtitleKind kind, std::int64_t cues,
                                  const std::optional<Rate>& rate);

// Times where frames are taken.
// A time as frames at a rate: "-2.5s is -62 frames at 25 fps, -2.480 s" for
// an offset or a duration, "0:00:46.21 is frame 1155 at 25 fps, 0:00:46.200"
// for a place; the time it became follows only when it is not the one typed.
std::string TimeFramesNote(const TypedTime& time, std::int64_t frames, const Rate& rate, bool place);
// A time was given, and the file has no frame-rate line: the words of align.
inline constexpr const char* kTimeNeedsRateReason = kAlignNeedsRateReason;
// "%s is 0 frames at %s fps, so nothing would move"
std::string ZeroTimeOffsetReason(const TypedTime& time, const Rate& rate);
// "%s is frame %d at %s fps, above 2147483647"
std::string TimeBeyondFramesReason(const TypedTime& time, std::int64_t frames, const Rate& rate);


// The tidy command: a line for each count that is not 0, in this order:
//   %d ends moved earlier for an overlap
//   %d ends moved earlier for a gap of %d frames
//   %d ends moved earlier for a maximum duration of %d frames
//   %d ends moved later for a minimum duration of %d frames
//   %d lines stay shorter than %d frames: the next line starts too soon
//   %d lines stay shorter than %d frames: they would end past frame 2147483647
//   %d lines stay closer than %d frames to the next line: it starts too soon
//   %d overlaps kept
//   %d overlaps left: the next line starts no later than the one it overlaps
//   %d lines end before they start, left as they are
std::string TidyNote(const TidyCounts& counts, const TidyRules& rules);
inline constexpr const char* kZeroMaxDurationReason = "a maximum duration of 0 frames would leave no line on screen";
// "the minimum duration of %d frames is above the maximum of %d frames"
// Tidy in the window, when the rules move no line's end.
inline constexpr const char* kNothingToTidyReason = "no line's end moves under these rules";
std::string DurationsCrossedReason(std::int64_t min_frames, std::int64_t max_frames);
// tidy --json: one object of written, new, message, refusal (null or the
// reason), rules (min_gap, min_duration, max_duration, overlaps), counts (as
// the message's lines: overlap, gap, max_duration, min_duration,
// still_short, still_close, overlaps_kept, overlaps_left, backwards,
// short_at_top) and
// changes (each line, start, end, new_end, rule: overlap, gap, max-duration
// or min-duration).
std::string TidyJson(const TidyResult& result, std::string_view new_name);

// The convert command.
// "the original is %s: convert makes a frame-based file of it, not %s", or
// "the original is frame-based: convert makes SubRip or WebVTT of it, not
// a frame-based file".
std::string ConvertSideReason(SubtitleKind from, SubtitleKind to);
inline constexpr const char* kConvertNeedsFpsReason = "a frame-based file needs a rate: give it with --fps";
inline constexpr const char* kNoEncodingsReason = "this build converts no encodings";
// "the system knows no encoding %s"
std::string UnknownEncodingReason(std::string_view name);
// "%s does not keep ASCII as it is, which the frames, times and codes of a
// subtitle file are written in"
std::string NotAsciiEncodingReason(std::string_view name);
// "line %d cannot be converted from %s to %s"
std::string UnconvertibleLineReason(std::int64_t line, std::string_view from, std::string_view to);
// "line %d is not UTF-8: byte 0x%02X is no part of a UTF-8 character there"
std::string NotUtf8LineReason(std::int64_t line, unsigned char byte);
// "the original cannot be read as %s: it ends at line %d without a cue"
std::string NoOriginalCuesReason(SubtitleKind kind, std::int64_t last_line);
// What convert did, after generate's message, a line each:
//   converted %d cues from %s to %s at %s fps, the rate of the frame-rate line | of --fps
//   text converted from %s to %s                          (with an encoding)
//   the UTF-8 mark is left out: the new file is %s
// and a line for each count that is not 0:
//   %d cues overlap the cue before, written as they are
//   %d cues start before the cue before, written as they are
//   %d cues end before they start, written as they are
//   %d times beyond 99:59:59,999, written with more hour digits
//   %d other style codes kept as they stand
//   %d empty text rows left out: an empty line would end the cue
//   %d text rows hold -->, which a reader may take for a time line
//   %d cues hold a |, which a frame-based file shows as a line break
//   %d cue settings left out
//   %d cue texts longer than 64 KiB, the rest left out
std::string ConvertNote(const ConvertSummary& summary);

// A save of timing fixes prepared on an earlier reading of the original.
inline constexpr const char* kOriginalChangedReason =
    "the original file has changed since it was opened: open it again";
// A long run stopped on the user's request before anything was written.
inline constexpr const char* kCancelledReason = "cancelled";

// The time at which a frame starts at a rate, "h:mm:ss.mmm" rounded half up
// to the millisecond, and a frame count as a time, the same way.
std::string FrameTimeText(std::int64_t frame, const Rate& rate);

// What a line that breaks the line rule breaks: "a blank line", "it does not
// begin with {", "a byte other than a digit in the first frame group", "the
// first frame group is not followed by {", "a byte other than a digit in the
// second frame group" or "shorter than 5 bytes".
const char* LineRuleBreakText(LineRuleBreak rule);

// The timing window.
// Its name, and its title after the file's name: "%s — Krel Timing".
inline constexpr const char* kTimingWindowName = "Krel Timing";
std::string TimingWindowTitle(std::string_view file_name);
// Where there is no display: "krel-timing: there is no display to show the
// window on (...); use krel-cli for the same commands without a window".
inline constexpr const char* kTimingNoDisplayMessage =
    "krel-timing: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
    "use krel-cli for the same timing commands without a window";
// The line above the table: "%d lines, %d malformed, %d overlapping, %d out
// of order", then " · frame-rate line %s (%s fps)" or " · no frame-rate line",
// and " · UTF-8 mark" when the file has one.
std::string DocumentSummary(std::int64_t lines, std::int64_t malformed, std::int64_t overlaps,
                            std::int64_t out_of_order, const std::optional<std::string>& rate_text,
                            const std::optional<Rate>& rate, bool mark);
// The marks of a line in the table, joined by "; ": "malformed: %s" with the
// rule, "the frame-rate line", "a frame number cannot be adjusted",
// "overlaps the line before", "starts before the line before".
inline constexpr const char* kRateLineMark = "the frame-rate line";
inline constexpr const char* kUnadjustableMark = "a frame number cannot be adjusted";
inline constexpr const char* kOverlapMark = "overlaps the line before";
inline constexpr const char* kOutOfOrderMark = "starts before the line before";
std::string MalformedMark(LineRuleBreak rule);
// The tip of a changed cell: "was %s".
std::string WasText(std::string_view before);
// After a tool: "%s: %d lines changed", then ", %d not selected",
// ", %d with a frame number that cannot be adjusted", ", %d frame numbers
// clamped" for the counts that are not 0, and "; " and the note.
std::string AppliedStepMessage(std::string_view tool, std::int64_t changed, const RetimeCounts& counts,
                               std::string_view note);
// Undo and redo in the status line: "Undone: %s", "Redone: %s".
std::string UndoneMessage(std::string_view tool);
std::string RedoneMessage(std::string_view tool);
// The questions of the window.
// "%s already exists.\nReplace it?"
std::string ReplaceQuestion(std::string_view path);
// "The timing fixes applied to %s are not saved.\nSave them first?"
std::string UnsavedQuestion(std::string_view file_name);
// A field that holds no number the tool takes: "%s must be %s".
std::string FieldProblem(std::string_view field, std::string_view what);
inline constexpr const char* kFramesOrTimeText = "a whole number of frames or a time, such as 25, -150 or -2.5s";
inline constexpr const char* kFrameOrTimeText = "a frame number from 0 to 2147483647 or a time such as 0:01:02.300";
inline constexpr const char* kLineNumberText = "a line number of the file";
inline constexpr const char* kRateText = "a frame rate such as 25, 29.5, 23.976 or 24000/1001, above 0 and at most 1000";
inline constexpr const char* kZeroOffsetReason = "the frame offset is 0";
inline constexpr const char* kNoRateForHeaderReason = "the file has no frame-rate line to convert from";
inline constexpr const char* kNoReferenceReason = "choose the reference to align to";
// Align in the window: the rate of a file without a frame-rate line comes from the rate chosen for its times.
inline constexpr const char* kAlignNeedsChosenRateReason =
    "the file has no frame-rate line: choose its rate for the times first";
// A file of times opened in the timing window: "%s holds times, not frame
// numbers: open the frame-numbered file to fix, then align it to this one
// with Timing > Align".
std::string TimedFileText(std::string_view name);
// A time typed into a tool's field of a file without a frame-rate line.
inline constexpr const char* kTimeNeedsChosenRateReason = kAlignNeedsChosenRateReason;
// Progress: "Reading %s", "Aligning to %s", "Saving %s".
std::string ReadingText(std::string_view name);
std::string AligningText(std::string_view name);
std::string SavingText(std::string_view name);
// A line count for the status line: "%d lines".
std::string LinesText(std::int64_t lines);

// The limits of the reference readers and of align's files.
// "line %d is longer than the %d bytes a line may hold"; "line %d of %s is
// ..." when of names the file ("the reference", "the original").
std::string LineTooLongReason(std::int64_t line, std::size_t longest, std::string_view of = {});
// A reference that gives its bytes once and whose first bytes are no text:
// "the reference %s is no subtitle text, and a video reference must be a
// regular file, not a pipe, a device or standard input" ("the reference on
// standard input" for "-").
std::string StreamReferenceReason(std::string_view path);
// "the original and the reference are both standard input (%s for another
// stream), whose bytes come only once: give one of them as a file"
std::string SameStreamReason(std::string_view path);
// A failure to open or read a file of a command that reads several, naming
// it: "File not found: %s", "File access denied: %s", "I/O error %d: %s".
std::string FileErrorMessage(int code, std::string_view path);
// The not-a-subtitle-file reason of a file whose first lines hold no
// other than blank ones: "... its first %d bytes, up to line %d, hold only
// blank lines".
std::string OnlyBlanksReason(std::size_t bytes, std::int64_t last_line, std::string_view file = "the reference");
// The same for a file whose line that tells the kind is too long: "... line
// %d is longer than the %d bytes a line may hold".
std::string LongKindLineReason(std::int64_t line, std::size_t longest, std::string_view file = "the reference");
// Added to a reference's refusal when its first bytes hold a CR that no LF
// follows: "; line %d holds a CR that no LF follows, and lines that end in a
// CR alone are read as one: save the file with LF or CR LF line ends".
std::string LoneCrNote(std::int64_t line);

}  // namespace krel
