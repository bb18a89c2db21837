// shift, fps and sync on real files against the plain model, byte for byte:
// the new file, the report, the message or the refusal. Beside that, three
// properties that need no model: the kept lines keep their order, count and
// text; fps never puts a later frame before an earlier one; sync's anchors
// land exactly. With times, the offset, the anchors and --times are times
// (and a time text made of the head's bytes is read alike by the core and
// the model); convert writes the file as SubRip or WebVTT as the model
// does, and reading that back gives every frame again. The input is a
// 24-byte head (the command and its arguments), then the original file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "krel/convert.h"
#include "krel/failures.h"
#include "krel/frame_rate.h"
#include "krel/integrity.h"
#include "krel/retime.h"
#include "models/reference_convert.h"
#include "models/reference_reader.h"
#include "models/reference_retime.h"
#include "models/reference_rule.h"
#include "models/reference_times.h"
#include "support/files.h"
#include "support/require.h"
#include "backend_folder.h"

namespace {

using krel::fuzz::Escaped;
using krel::model::RetimeCase;

// The head's size: a shorter input is padded with zero bytes, so an empty input decodes as a shift
// by 1 with every field taken from zeros.
constexpr std::size_t kHead = 24;

// Bits of head[0] / 3, beside the kind in head[0] % 3; since head[0] / 3 is at most 85, kConvert
// never comes with kTimes (64 + 32 = 96), nor with both kNames and kFromHeader (64 + 16 + 8 = 88).
enum Flags : std::uint8_t {
  kClamp = 1,
  kLines = 2,
  kFrames = 4,
  kFromHeader = 8,
  kNames = 16,  // the rates by their NTSC names; convert: to WebVTT
  kTimes = 32,  // the offset, the anchors and --frames as times; --fps unless kFromHeader
  kConvert = 64,  // with fps: convert to SubRip or WebVTT at FROM-RATE as --fps, unless kFromHeader
};

// What the times of the head are made of; 0xF in a byte's upper half ends the text.
std::string RawTimeText(const std::uint8_t* head) {
  // Indexed by a byte's lower four bits, so every byte gives one character: 0x01, 0x0A, 0x02 then
  // 0xF0 give "1:2".
  static constexpr char kAlphabet[] = "0123456789:.,s+-";
  std::string text;
  // These bytes are also the offset (1 to 4) and the sync frames (19 to 22), so the text is at
  // most 8 characters and moves with them.
  for (int i : {1, 2, 3, 4, 19, 20, 21, 22}) {
    if (head[i] >> 4 == 0xF) break;
    text += kAlphabet[head[i] & 15];
  }
  return text;
}

// Pads with leading zeros up to width and leaves a longer number whole: Digits(7, 2) is "07",
// Digits(123, 2) is "123".
std::string Digits(std::uint32_t v, std::size_t width) {
  std::string text = std::to_string(v);
  while (text.size() < width) text = "0" + text;
  return text;
}

// A time of hundredths of a second, as seconds ("12.34s") or as a clock ("0:00:12.34").
std::string Centiseconds(std::uint32_t cs, bool clock) {
  // 1234 gives "12.34s"; as a clock, 367512 gives s = 3675, so "1:01:15.12".
  if (!clock) return std::to_string(cs / 100) + "." + Digits(cs % 100, 2) + "s";
  const std::uint32_t s = cs / 100;
  return std::to_string(s / 3600) + ":" + Digits(s / 60 % 60, 2) + ":" + Digits(s % 60, 2) + "." + Digits(cs % 100, 2);
}

// The offset as a time: the raw text when it is one, else one made of the offset's value.
std::string OffsetTime(const std::uint8_t* head, std::int32_t offset) {
  // Both sides read the text with the same second argument that Run's ShiftByTime parse uses, so
  // the offset handed to the core is one both agree on.
  const std::string raw = RawTimeText(head);
  const std::optional<krel::model::ReferenceTime> model = krel::model::ReadReferenceTime(raw, true);
  const std::optional<krel::TypedTime> core = krel::ParseTypedTime(raw, true);
  KREL_REQUIRE(model.has_value() == core.has_value(), "the time " + raw + " read by one side only");
  if (model) {
    krel::WideInt scale = 1;
    for (int i = 0; i < core->decimals; ++i) scale *= 10;
    // Compares units / 10^decimals with num / den by cross-multiplying, so no division rounds:
    // units 1234 at 2 decimals must match 617/50.
    KREL_REQUIRE(core->units * model->seconds.den == model->seconds.num * scale, "the time " + raw + " read otherwise");
    return raw;
  }
  // Half the offset's size, cut to 8 digits; halving before negating keeps INT32_MIN in range,
  // since -(INT32_MIN / 2) fits.
  const std::uint32_t size = static_cast<std::uint32_t>(offset < 0 ? -(offset / 2) : offset / 2) % 100000000;
  // head[6] also gives lines_last, so its bits pick decimals (low two), the clock form (4) and a
  // '+' (8): offset 2469 with head[6] = 6 gives size 1234, ".34", 12 seconds and "0:00:12.34".
  const int decimals = head[6] % 4;
  std::uint32_t power = 1;
  for (int i = 0; i < decimals; ++i) power *= 10;
  // A '+' is written only for an offset of 0 or more with bit 8; a negative offset always gets
  // '-'.
  std::string sign = offset < 0 ? "-" : (head[6] & 8) ? "+" : "";
  const std::string fraction = decimals == 0 ? "" : "." + Digits(size % power, static_cast<std::size_t>(decimals));
  const std::uint32_t seconds = size / power;
  if (!(head[6] & 4)) return sign + std::to_string(seconds) + fraction + "s";
  return sign + std::to_string(seconds / 3600) + ":" + Digits(seconds / 60 % 60, 2) + ":" + Digits(seconds % 60, 2) +
         fraction;
}

// Little-endian: the byte at [0] is the lowest; count is at most 3 here, so no bit is shifted out.
std::uint32_t Bytes(const std::uint8_t* at, int count) {
  std::uint32_t v = 0;
  for (int i = 0; i < count; ++i) v |= std::uint32_t{at[i]} << (8 * i);
  return v;
}

// Reads three bytes: the first two give the numerator 1 to 1000 and the third the denominator 1 to
// 16 or one of the eight names; {0xE7, 0x03, 0x02} gives "1000/3".
std::string RateText(const std::uint8_t* at, bool names) {
  static const char* const kNames[] = {"23.976", "23.98", "29.97", "47.952", "59.94", "119.88", "25", "24"};
  if (names) return kNames[at[2] % 8];
  const std::uint32_t num = 1 + Bytes(at, 2) % 1000, den = 1 + at[2] % 16u;
  return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
}

// Byte 0 kind and flags, 1 to 4 offset, 5 and 6 lines, 7 to 10 frames, 11 to 13 and 14 to 16
// rates, 17 and 18 anchor lines, 19 to 23 anchor frames; bytes 6, 17 and 18 carry further bits for
// times and keep_malformed.
RetimeCase Decode(const std::uint8_t* head) {
  RetimeCase c;
  c.kind = static_cast<RetimeCase::Kind>(head[0] % 3);
  const unsigned flags = head[0] / 3u;
  c.offset = static_cast<std::int32_t>(Bytes(head + 1, 4));
  if (c.offset == 0) c.offset = 1;  // 0 is refused before anything is read
  c.clamp = flags & kClamp;
  c.has_lines = flags & kLines;
  // A zero remainder leaves that end open; otherwise the bound is a line from 1 to 16.
  if (head[5] % 17) c.lines_first = head[5] % 17;
  if (head[6] % 17) c.lines_last = head[6] % 17;
  // The swap keeps the range ordered, so the model and the core never see first > last.
  if (c.lines_first && c.lines_last && *c.lines_first > *c.lines_last) std::swap(c.lines_first, c.lines_last);
  c.has_frames = flags & kFrames;
  // 0xFFFF stands for an open end, so frame bounds range 0 to 65534.
  if (std::uint32_t f = Bytes(head + 7, 2); f != 0xFFFF) c.frames_first = f;
  if (std::uint32_t f = Bytes(head + 9, 2); f != 0xFFFF) c.frames_last = f;
  if (c.frames_first && c.frames_last && *c.frames_first > *c.frames_last) std::swap(c.frames_first, c.frames_last);
  // With kFromHeader, from stays unset and ConvertFrameRate is given no source rate.
  if (!(flags & kFromHeader)) c.from = RateText(head + 11, flags & kNames);
  c.to = RateText(head + 14, flags & kNames);
  c.line1 = 1 + head[17] % 12;
  // head[18] also holds keep_malformed (0x80) and the clock anchor (0x40), so these draws are not
  // independent.
  c.line2 = 1 + head[18] % 12;
  c.frame1 = Bytes(head + 19, 2);
  // Three bytes, so frame2 is at most 16777215 and still fits the int32 that AnchorOf narrows it
  // to.
  c.frame2 = Bytes(head + 21, 3);
  c.keep_malformed = head[18] & 0x80;
  // Without kTimes no time field is set and every number stays a frame.
  if (!(flags & kTimes)) return c;
  // For shift and sync the rate that turns times into frames; fps takes its rates from from and to
  // instead.
  if (c.kind != RetimeCase::kFps && !(flags & kFromHeader)) c.fps = RateText(head + 11, flags & kNames);
  if (c.kind == RetimeCase::kShift) c.offset_time = OffsetTime(head, static_cast<std::int32_t>(c.offset));
  // time1 is written as seconds and time2 as a clock, so both time forms reach the parser; frame1
  // at most 65535 makes at most "655.35s".
  if (c.kind == RetimeCase::kSync && (head[17] & 0x40)) c.time1 = Centiseconds(static_cast<std::uint32_t>(c.frame1), false);
  if (c.kind == RetimeCase::kSync && (head[18] & 0x40)) c.time2 = Centiseconds(static_cast<std::uint32_t>(c.frame2), true);
  // The frame range becomes a time range: has_frames is cleared, so Options builds a TimeSelection
  // and no frame range.
  if (c.has_frames) {
    c.has_frames = false;
    c.has_times = true;
    if (c.frames_first) c.times_first = Centiseconds(static_cast<std::uint32_t>(*c.frames_first), false);
    if (c.frames_last) c.times_last = Centiseconds(static_cast<std::uint32_t>(*c.frames_last), true);
  }
  return c;
}

krel::RetimeOptions Options(const RetimeCase& c) {
  krel::RetimeOptions options;
  options.clamp = c.clamp;
  if (c.has_lines) options.selection.lines = krel::NumberRange{c.lines_first.value_or(1), c.lines_last.value_or(INT64_MAX)};
  if (c.has_frames)
    options.selection.frames = krel::NumberRange{c.frames_first.value_or(0), c.frames_last.value_or(2147483647)};
  if (c.has_times) {
    options.times = krel::TimeSelection{};
    // Each end that was set must parse; a failed parse leaves that end an empty optional.
    if (c.times_first) options.times->from = krel::ParseTypedTime(*c.times_first, false);
    if (c.times_last) options.times->to = krel::ParseTypedTime(*c.times_last, false);
  }
  if (c.fps) options.fps = krel::ParseRate(*c.fps);
  options.keep_malformed = c.keep_malformed;
  return options;
}

// A time, when given, wins over the frame; its text comes from Centiseconds and is dereferenced as
// read without a check.
krel::Anchor AnchorOf(std::int64_t line, std::int64_t frame, const std::optional<std::string>& time) {
  if (time) return {line, *krel::ParseTypedTime(*time, false)};
  return {line, static_cast<std::int32_t>(frame)};
}

krel::Outcome Run(const RetimeCase& c, const std::string& original, const std::string& new_path) {
  const krel::RetimeOptions options = Options(c);
  switch (c.kind) {
    case RetimeCase::kShift:
      if (c.offset_time) return krel::ShiftByTime(original, new_path, *krel::ParseTypedTime(*c.offset_time, true), options);
      return krel::ShiftFrames(original, new_path, static_cast<std::int32_t>(c.offset), options);
    case RetimeCase::kFps: {
      std::optional<krel::Rate> from;
      if (c.from) from = krel::ParseRate(*c.from);
      const std::optional<krel::Rate> to = krel::ParseRate(c.to);
      // Every text RateText makes must be accepted; a refusal here ends the run as a failed
      // property, not as a refusal to compare.
      KREL_REQUIRE(to && (!c.from || from), "ParseRate refused " + c.to + " or " + c.from.value_or(""));
      // The target rate goes both as a value and as the text it was written as.
      return krel::ConvertFrameRate(original, new_path, from, *to, c.to, options);
    }
    case RetimeCase::kSync:
      return krel::SyncFrames(original, new_path, AnchorOf(c.line1, c.frame1, c.time1),
                              AnchorOf(c.line2, c.frame2, c.time2), options);
  }
  // Reached by no kind Decode makes, since head[0] % 3 gives only the three cases.
  return {};
}

// Only CRLF-ended lines count: "a\r\nb" gives {"a"}, dropping a last line without its ending.
std::vector<std::string> CrLfLines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t at; (at = text.find("\r\n")) != std::string_view::npos; text.remove_prefix(at + 2))
    lines.emplace_back(text.substr(0, at));
  return lines;
}

// The start frame of a line {D1}{D2}T and what follows its groups; -1 and the
// whole line for the other shapes and an unreadable start.
std::pair<std::int64_t, std::string> StartAndText(std::string_view line) {
  // The first '}' must be followed at once by '{', and a second '}' must come after it;
  // "{12}{34}hi" gives a = 3, b = 7, start 12 and text "hi".
  const std::size_t a = line.find('}');
  if (a == std::string_view::npos || a + 1 >= line.size() || line[a + 1] != '{') return {-1, std::string(line)};
  const std::size_t b = line.find('}', a + 2);
  if (b == std::string_view::npos) return {-1, std::string(line)};
  std::string_view digits = line.substr(1, a - 1);
  // At most 10 digits keeps the sum within 64 bits; anything above INT32_MAX then counts as
  // unreadable.
  std::int64_t v = digits.empty() || digits.size() > 10 ? -1 : 0;
  for (char ch : digits)
    if (v >= 0) v = v * 10 + (ch - '0');
  if (v > 2147483647) v = -1;
  return {v, std::string(line.substr(b + 1))};
}

// Kept lines in order, count and text; fps in order; sync's anchors exact.
void RequireProperties(const RetimeCase& c, std::string_view original, std::string_view new_file) {
  std::vector<std::string> lines = krel::model::ReferenceLines(original);
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
  std::vector<std::string> out = CrLfLines(new_file);
  if (!out.empty() && out[0].rfind("\xEF\xBB\xBF", 0) == 0) out[0].erase(0, 3);
  // Indices are consecutive because kept.size() is read before each push: the n-th kept line must
  // be the n-th output line.
  std::vector<std::pair<std::int64_t, std::size_t>> kept;  // line number, index in out
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (c.keep_malformed || krel::model::ReferenceIsValidLine(lines[i]))  // the frame-rate line is one too
      kept.emplace_back(static_cast<std::int64_t>(i) + 1, kept.size());
  // With keep_malformed every line stays; otherwise only valid ones, so the counts must match
  // exactly.
  KREL_REQUIRE(kept.size() == out.size(), "the new file holds " + std::to_string(out.size()) + " lines, not " +
                                              std::to_string(kept.size()));
  // Starts and anchors are checked only when no selection limits which lines move.
  const bool everything = !c.has_lines && !c.has_frames && !c.has_times;
  std::vector<std::pair<std::int64_t, std::int64_t>> starts;  // old, new
  for (const auto& [number, index] : kept) {
    const std::string& before = lines[static_cast<std::size_t>(number - 1)];
    // A malformed line can be kept only with keep_malformed, and then its bytes must be exactly as
    // before.
    if (!krel::model::ReferenceIsValidLine(before)) {  // kept in its place
      KREL_REQUIRE(out[index] == before, "malformed line " + std::to_string(number) + " changed: " + Escaped(out[index]));
      continue;
    }
    const auto [old_start, old_text] = StartAndText(before);
    const auto [new_start, new_text] = StartAndText(out[index]);
    if (number == 1 && c.kind == RetimeCase::kFps) continue;  // the frame-rate line gets the new rate
    KREL_REQUIRE(old_text == new_text, "line " + std::to_string(number) + " lost its text: " + Escaped(out[index]));
    if (old_start >= 0 && everything) starts.emplace_back(old_start, new_start);
    // Anchors are compared only when both are frames; a time anchor lands on a frame the rate
    // decides.
    if (c.kind == RetimeCase::kSync && everything && !c.time1 && !c.time2 && (number == c.line1 || number == c.line2))
      KREL_REQUIRE(new_start == (number == c.line1 ? c.frame1 : c.frame2),
                   "anchor line " + std::to_string(number) + " starts at " + std::to_string(new_start));
  }
  if (c.kind != RetimeCase::kFps) return;
  // Sorted by old start, ties by new start, so equal old starts never fail; the new starts must
  // then never fall.
  std::sort(starts.begin(), starts.end());
  for (std::size_t i = 1; i < starts.size(); ++i)
    KREL_REQUIRE(starts[i - 1].second <= starts[i].second,
                 "fps put frame " + std::to_string(starts[i].first) + " before frame " + std::to_string(starts[i - 1].first));
}

std::string GeneratedMessage(const std::string& new_path, std::int64_t errors, const std::string& report_path) {
  std::string message = new_path + " generated";
  // With errors the message gains two more CRLF-separated lines naming the report; with none it is
  // just the path and " generated".
  if (errors > 0)
    message += " (" + std::to_string(errors) + " errors found)\r\nCheck " + report_path +
               " for details.\r\nPlease correct the errors and then try again.";
  return message;
}

// The frames and texts of a frame-based file that convert wrote, after its frame-rate line.
std::vector<std::pair<std::string, std::string>> FramesAndTexts(std::string_view file) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::vector<std::string> all = CrLfLines(file);
  // Starts at 1 to skip the frame-rate line and rebuilds each start and end in braces from Split's
  // parts.
  for (std::size_t i = 1; i < all.size(); ++i) {
    const krel::model::Parts p = krel::model::Split(all[i]);
    lines.emplace_back("{" + p.start + "}{" + p.end + "}", p.rest);
  }
  return lines;
}

// convert to SubRip or WebVTT against the model, then back to frames: every
// frame comes back, and every text that holds nothing a reader takes otherwise.
void CheckConvert(const krel::test::BackendFolder& folder, const std::uint8_t* head, std::string_view content) {
  const unsigned flags = head[0] / 3u;
  krel::model::ConvertCase c;
  // Here kNames picks WebVTT and the rate is always numeric, never a name.
  c.vtt = flags & kNames;
  if (!(flags & kFromHeader)) c.fps = RateText(head + 11, false);
  krel::ConvertRequest request;
  request.target = c.vtt ? krel::SubtitleKind::WebVTT : krel::SubtitleKind::SubRip;
  if (c.fps) {
    request.fps = krel::ParseRate(*c.fps);
    request.fps_text = *c.fps;
  }
  // The folder is shared by every run, so it is cleared first to let Files() show only what this
  // run wrote.
  folder.Clear();
  const std::string original = folder.Write("film.sub", content);
  const std::string new_path = folder.Path(c.vtt ? "new.vtt" : "new.srt");
  const krel::model::ConvertResult want = krel::model::ReferenceConvert(content, c);
  krel::Outcome got;
  try {
    got = krel::Convert(original, new_path, request);
  } catch (const krel::EFailure& failure) {
    KREL_REQUIRE(false, std::string("failure: ") + failure.what());
  }
  auto files = folder.Files();
  KREL_REQUIRE(files.at("film.sub") == content, "the original changed");
  // A file that is not frame-based must be refused with any reason; a frame-based one must be
  // refused with the model's reason.
  if (!want.frame_based || !want.refusal.empty()) {
    KREL_REQUIRE(got.refused() && (!want.frame_based || got.reason == want.refusal),
                 "convert went through, or said " + got.reason + " for " + want.refusal);
    KREL_REQUIRE(files.size() == 1, "a refused run wrote files");
    return;
  }
  KREL_REQUIRE(!got.refused(), "refused: " + got.reason);
  const std::string& new_file = files.at(c.vtt ? "new.vtt" : "new.srt");
  KREL_REQUIRE(new_file == want.new_file, "new file\n  expected: " + Escaped(want.new_file) + "\n  got:      " +
                                              Escaped(new_file));
  KREL_REQUIRE(files.count("krel_err.txt") == (want.errors > 0 ? 1u : 0u), "the report is written only with errors");
  if (want.errors > 0) KREL_REQUIRE(files.at("krel_err.txt") == want.report, "report: " + Escaped(files.at("krel_err.txt")));
  const std::string message = GeneratedMessage(new_path, want.errors, folder.Path(krel::kErrorReportName)) + want.notes;
  KREL_REQUIRE(got.message == message, "message\n  expected: " + Escaped(message) + "\n  got:      " + Escaped(got.message));

  // The way back needs cues and the model's word that the written file reads back.
  if (want.cues.empty() || !want.reads_back) return;
  krel::ConvertRequest back;
  back.target = krel::SubtitleKind::FrameBased;
  back.fps = krel::ParseRate(want.rate_text);
  back.fps_text = want.rate_text;
  const krel::Outcome again = krel::Convert(new_path, folder.Path("back.sub"), back);
  // Going back must go through without a report, or some cue was lost on the way.
  KREL_REQUIRE(!again.refused() && again.message.find("errors found") == std::string::npos,
               "the way back: " + again.reason + again.message);
  files = folder.Files();
  const auto lines = FramesAndTexts(files.at("back.sub"));
  KREL_REQUIRE(lines.size() == want.cues.size(), "the way back holds " + std::to_string(lines.size()) + " cues");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const krel::model::ConvertedCue& cue = want.cues[i];
    const std::string frames = "{" + krel::model::Text(cue.start) + "}{" + krel::model::Text(cue.end) + "}";
    KREL_REQUIRE(lines[i].first == frames, "cue " + std::to_string(i + 1) + " came back as " + lines[i].first);
    // Frames are always compared; text only where the model says a reader gives it back unchanged.
    if (cue.text_comes_back)
      KREL_REQUIRE(lines[i].second == cue.text, "cue " + std::to_string(i + 1) + " came back as " + Escaped(lines[i].second));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One folder for the whole process; each path clears it before writing.
  static const krel::test::BackendFolder folder;
  std::uint8_t head[kHead] = {};
  std::memcpy(head, data, std::min(size, kHead));
  const std::string_view content =
      size > kHead ? std::string_view(reinterpret_cast<const char*>(data) + kHead, size - kHead) : std::string_view();
  // The same kind and flag bits Decode reads: with fps and kConvert the input checks convert
  // instead of retime.
  if (head[0] % 3 == RetimeCase::kFps && (head[0] / 3u & kConvert)) {
    CheckConvert(folder, head, content);
    return 0;
  }
  const RetimeCase c = Decode(head);

  folder.Clear();
  const std::string original = folder.Write("film.sub", content);
  const std::string new_path = folder.Path("new.sub");
  const krel::model::RetimeResult want = krel::model::ReferenceRetime(content, c);
  krel::Outcome got;
  try {
    got = Run(c, original, new_path);
  } catch (const krel::EFailure& failure) {
    KREL_REQUIRE(false, std::string("failure: ") + failure.what());
  }
  const auto files = folder.Files();
  KREL_REQUIRE(files.at("film.sub") == content, "the original changed");
  // A refusal on either side must match: a stated refusal with the model's reason, and nothing
  // written but the original.
  if (!want.refusal.empty() || got.refused()) {
    KREL_REQUIRE(got.refusal == krel::Refusal::Stated && got.reason == want.refusal,
                 "refusal\n  expected: " + want.refusal + "\n  got:      " + got.reason);
    KREL_REQUIRE(files.size() == 1, "a refused run wrote" + std::string(files.size() > 1 ? " files" : ""));
    return 0;
  }
  const std::string& new_file = files.at("new.sub");
  KREL_REQUIRE(new_file == want.new_file,
               "new file\n  expected: " + Escaped(want.new_file) + "\n  got:      " + Escaped(new_file));
  const std::string report_path = folder.Path(krel::kErrorReportName);
  KREL_REQUIRE(files.count("krel_err.txt") == (want.errors > 0 ? 1u : 0u), "the report is written only with errors");
  if (want.errors > 0) KREL_REQUIRE(files.at("krel_err.txt") == want.report, "report: " + Escaped(files.at("krel_err.txt")));

  const std::string message = GeneratedMessage(new_path, want.errors, report_path) + want.notes;
  // sync may go on to name two common rates in about its ratio.
  const bool same = got.message == message ||
                    (c.kind == RetimeCase::kSync && got.message.rfind(message + ", near the frame rates ", 0) == 0);
  KREL_REQUIRE(same, "message\n  expected: " + Escaped(message) + "\n  got:      " + Escaped(got.message));
  // Properties are checked only once the new file already matches the model byte for byte.
  RequireProperties(c, content, new_file);
  return 0;
}
