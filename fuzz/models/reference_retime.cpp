// The timing commands, plainly.
#include "models/reference_retime.h"

#include <vector>

#include "models/reference_reader.h"
#include "models/reference_rule.h"
#include "models/reference_numbers.h"
#include "models/reference_times.h"

namespace krel::model {
namespace {

}  // namespace

// Builds the new file from the mapping new(f) = y0 + round((f - x0) * scale), whose terms are set
// by the command kind, and then walks every line once. A refusal returns at once with new_file
// left empty, though errors may already be partly counted.
RetimeResult ReferenceRetime(std::string_view file, const RetimeCase& c) {
  RetimeResult result;
  std::vector<std::string> lines = ReferenceLines(file);
  std::string mark;
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) {
    mark = "\xEF\xBB\xBF";
    lines[0].erase(0, 3);
  }
  const auto count = static_cast<std::int64_t>(lines.size());
  const std::optional<RateLine> rate_line = lines.empty() ? std::nullopt : ReadRateLine(lines[0]);

  const std::optional<Fraction> fps = c.fps ? ReferenceRate(*c.fps) : std::nullopt;
  // A time becomes frames at the file's rate when it can be used, else at
  // --fps; fps's at FROM-RATE. Without one, the reason.
  const std::optional<Fraction> line_rate = rate_line ? rate_line->rate.rate : std::nullopt;
  // Times use the file's usable rate first and --fps second. For fps, FROM-RATE takes over when
  // given, else only the file's rate, so --fps plays no part there.
  std::optional<Fraction> time_rate = line_rate ? line_rate : fps;
  if (c.kind == RetimeCase::kFps) time_rate = c.from ? ReferenceRate(*c.from) : line_rate;
  // When a frame-rate line exists but its rate cannot be used, its stated problem is the reason.
  // Otherwise the reason is that there is no such line, with the --fps hint only outside fps.
  const std::string kNeedsRate =
      rate_line ? "the frame-rate line's rate " + rate_line->text + " " + rate_line->rate.problem
      : c.kind == RetimeCase::kFps ? "the file has no frame-rate line"
                                   : "the file has no frame-rate line: give its rate with --fps";
  std::string time_notes;
  auto note = [&](const std::string& text) { time_notes += "\r\n" + text; };

  // new(f) = y0 + round((f - x0) * scale)
  Big x0 = 0, y0 = 0;
  // With x0 = y0 = 0 and scale 1/1, shift is new(f) = f + y0. An offset of 10 moves frame 100 to
  // 110.
  Fraction scale{1, 1};
  std::string sync_notes;
  if (c.kind == RetimeCase::kShift && c.offset_time) {
    if (!time_rate) return result.refusal = kNeedsRate, result;
    // A time that rounds to 0 frames moves nothing and is refused. For example, 0.01s at 25 fps is
    // round(0.25) = 0.
    const ReferenceTime time = *ReadReferenceTime(*c.offset_time, true);
    y0 = TimeFrames(time, *time_rate);
    if (y0 == 0)
      return result.refusal = time.text + " is 0 frames at " + RateName(*time_rate) + " fps, so nothing would move",
             result;
    note(TimeNote(time, y0, *time_rate, false));
  } else if (c.kind == RetimeCase::kShift) {
    y0 = c.offset;
  } else if (c.kind == RetimeCase::kFps) {
    // fps needs FROM-RATE or a frame-rate line whose rate can be used. These two checks give the
    // reason for each missing case.
    if (!c.from && !rate_line) return result.refusal = "the file has no frame-rate line", result;
    if (!c.from && !rate_line->rate.rate)
      return result.refusal = "the frame-rate line's rate " + rate_line->text + " " + rate_line->rate.problem, result;
    std::optional<Fraction> from = c.from ? ReferenceRate(*c.from) : rate_line->rate.rate;
    Fraction to = *ReferenceRate(c.to);
    // scale is to/from, left unreduced, because Round takes any fraction. From 25 to 24000/1001
    // gives 24000/25025, so frame 250 becomes round(239.76) = 240.
    scale = {to.num * from->den, to.den * from->num};
  } else {
    if (c.line1 == c.line2) return result.refusal = "the two anchors name the same line", result;
    std::int64_t anchor[2] = {c.line1, c.line2};
    Big x[2] = {0, 0}, y[2] = {c.frame1, c.frame2};
    const int earlier = c.line1 < c.line2 ? 0 : 1;
    // Anchors are checked in line order. The message names the later anchor, which is past the end
    // whenever the earlier one is.
    for (int k : {earlier, 1 - earlier}) {
      const std::int64_t n = anchor[k];
      if (n > count) {
        const std::int64_t last = anchor[1 - earlier];
        return result.refusal = "the file has " + Text(count) + " lines, so it has no line " + Text(last), result;
      }
      const std::string& line = lines[static_cast<std::size_t>(n - 1)];
      if (n == 1 && rate_line) return result.refusal = "line 1 is the frame-rate line", result;
      if (!ReferenceIsValidLine(line)) return result.refusal = "line " + Text(n) + " is malformed", result;
      Parts p = Split(line);
      // Number gives -1 for empty digits or a value above kTopFrame. An open line gets -1 here
      // too, so all three cases refuse on the next line.
      x[k] = p.closed ? Number(p.start) : -1;
      if (x[k] < 0) return result.refusal = "line " + Text(n) + " has no start frame that can be read", result;
    }
    std::string anchor_notes;
    // A typed anchor time replaces its frame. It is converted at time_rate and refused above the
    // top frame.
    for (int k : {0, 1}) {
      const std::optional<std::string>& typed = k == 0 ? c.time1 : c.time2;
      if (!typed) continue;
      if (!time_rate) return result.refusal = kNeedsRate, result;
      const ReferenceTime time = *ReadReferenceTime(*typed, false);
      y[k] = TimeFrames(time, *time_rate);
      if (y[k] > kTopFrame)
        return result.refusal = time.text + " is frame " + Text(y[k]) + " at " + RateName(*time_rate) +
                                ", above 2147483647",
               result;
      anchor_notes += "\r\n" + TimeNote(time, y[k], *time_rate, true);
    }
    // Equal start frames would make the scale's denominator 0.
    if (x[0] == x[1])
      return result.refusal = "lines " + Text(c.line1) + " and " + Text(c.line2) + " both start at frame " + Text(x[0]),
             result;
    // Anchors are ordered by start frame, not line number. The targets must rise with them, which
    // keeps the scale positive.
    const int low = x[0] < x[1] ? 0 : 1, high = 1 - low;
    if (y[high] <= y[low])
      return result.refusal = "line " + Text(anchor[high]) + " starts later than line " + Text(anchor[low]) +
                              ", but frame " + Text(y[high]) + " is not later than " + Text(y[low]),
             result;
    x0 = x[low];
    y0 = y[low];
    // Starts 100 and 300 with targets 150 and 550 give 400/200, reduced to 2/1. Frame 200 then
    // maps to 150 + 200 = 350.
    scale = {y[high] - y[low], x[high] - x[low]};
    const Big g = Gcd(scale.num, scale.den);
    scale = {scale.num / g, scale.den / g};
    sync_notes = anchor_notes;
  }

  // --times: frames at the rate, rounded as every time is, kept within the top frame.
  Big times_low = 0, times_high = kTopFrame;
  // Each --times end becomes a frame, capped at kTopFrame. A missing end leaves the bound at 0 or
  // kTopFrame.
  if (c.has_times) {
    if (!time_rate) return result.refusal = kNeedsRate, result;
    for (int k : {0, 1}) {
      const std::optional<std::string>& typed = k == 0 ? c.times_first : c.times_last;
      if (!typed) continue;
      const ReferenceTime time = *ReadReferenceTime(*typed, false);
      const Big frame = TimeFrames(time, *time_rate);
      (k == 0 ? times_low : times_high) = frame < kTopFrame ? frame : kTopFrame;
      note(TimeNote(time, frame, *time_rate, true));
    }
  }

  auto in_lines = [&](std::int64_t n) {
    if (!c.has_lines) return true;
    return n >= c.lines_first.value_or(1) && n <= c.lines_last.value_or(INT64_MAX);
  };
  auto in_frames = [&](Big start) {
    // Under --times or --frames, a start that cannot be read (-1) is never selected.
    if (c.has_times && (start < 0 || start < times_low || start > times_high)) return false;
    if (!c.has_frames) return true;
    return start >= 0 && start >= c.frames_first.value_or(0) && start <= c.frames_last.value_or(2147483647);
  };

  std::int64_t unselected = 0, unadjustable = 0, clamped = 0, kept_malformed = 0;
  std::vector<std::string> kept;
  std::string report;
  // The first line written, when it is a subtitle line, must not read as a
  // frame-rate line: the reason when it would.
  auto first_refusal = [&](std::int64_t n) -> std::string {
    // The check applies only while exactly one line has been kept. A kept frame-rate line or a
    // kept malformed line comes first and makes the size larger.
    if (kept.size() != 1 || !ReadRateLine(kept[0])) return {};
    // Long lines are cut to 40 bytes plus "..." in the message.
    const std::string shown = kept[0].size() > 40 ? kept[0].substr(0, 40) + "..." : kept[0];
    return "line " + Text(n) + (n == 1 ? " would become " + shown
                                       : " would become the new file's line 1 as " + shown +
                                             " (the malformed lines before it are left out)") +
           ", which every command then reads as the frame-rate line";
  };
  for (std::int64_t n = 1; n <= count; ++n) {
    const std::string& line = lines[static_cast<std::size_t>(n - 1)];
    // The frame-rate line is held aside here and may be rewritten after the loop.
    if (n == 1 && rate_line) {
      kept.push_back(line);  // fps decides below, once every line is seen
      continue;
    }
    if (!ReferenceIsValidLine(line)) {
      ++result.errors;
      report += "Line " + Text(n) + ": " + line + "\r\n";
      if (c.keep_malformed) {
        kept.push_back(line);
        ++kept_malformed;
      }
      continue;
    }
    Parts p = Split(line);
    const Big start = p.closed ? Number(p.start) : -1;
    // Unselected lines are written as they stand, yet they may still become the first written
    // line.
    if (!in_lines(n) || !in_frames(start)) {
      ++unselected;
      kept.push_back(line);
      if (std::string why = first_refusal(n); !why.empty()) return result.refusal = why, result;
      continue;
    }
    // A valid but open line, such as "{12" or "{1}{2", holds no pair to adjust.
    if (!p.closed) {
      ++unadjustable;
      kept.push_back(line);
      continue;
    }
    const Big end = Number(p.end);
    // When one frame of a pair cannot be read, the line counts once as unadjustable, and only the
    // readable frame moves.
    if (start < 0 || end < 0) ++unadjustable;
    std::string texts[2] = {p.start, p.end};
    const Big frames[2] = {start, end};
    for (int k = 0; k < 2; ++k) {
      if (frames[k] < 0) continue;
      Big v = y0 + Round({(frames[k] - x0) * scale.num, scale.den});
      // Only shift with clamp pins a frame into 0..kTopFrame. Every other case refuses and names
      // which end went out.
      if (v < 0 || v > kTopFrame) {
        if (!c.clamp || c.kind != RetimeCase::kShift)  // only shift clamps
          return result.refusal = "line " + Text(n) + (k == 0 ? " would start at frame " : " would end at frame ") + Text(v),
                 result;
        v = v < 0 ? 0 : kTopFrame;
        ++clamped;
      }
      texts[k] = Text(v);
    }
    kept.push_back("{" + texts[0] + "}{" + texts[1] + "}" + p.rest);
    if (std::string why = first_refusal(n); !why.empty()) return result.refusal = why, result;
  }

  // fps gives the frame-rate line the new rate, unless lines are left at the old one.
  const bool fps_rate_line = c.kind == RetimeCase::kFps && rate_line;
  if (fps_rate_line && in_lines(1) && unselected == 0) kept[0] = lines[0].substr(0, 6) + c.to + rate_line->blanks;
  // The mark goes only before the first written line, and every line ends in CR LF.
  for (std::size_t i = 0; i < kept.size(); ++i) result.new_file += (i == 0 ? mark : "") + kept[i] + "\r\n";
  result.report = report;
  if (unselected) result.notes += "\r\n" + Text(unselected) + " lines not selected, written unchanged";
  if (unadjustable)
    result.notes += "\r\n" + Text(unadjustable) + " lines hold a frame number that cannot be adjusted, written unchanged";
  if (clamped) result.notes += "\r\n" + Text(clamped) + " frame numbers clamped";
  if (kept_malformed) result.notes += "\r\n" + Text(kept_malformed) + " malformed lines written unchanged in their places";
  result.notes += time_notes + sync_notes;
  // The Ctrl-Z note appears only when bytes follow it, that is, when stop + 1 < size.
  if (const std::optional<std::size_t> stop = ReferenceCtrlZ(file); stop && *stop + 1 < file.size())
    result.notes += "\r\nthe input ends at a Ctrl-Z at byte " + Text(static_cast<Big>(*stop)) + "; " +
                    Text(static_cast<Big>(file.size() - *stop - 1)) + " bytes after it are not read";
  if (fps_rate_line && unselected)
    result.notes += "\r\nthe frame-rate line still states " + rate_line->text + ": lines outside the selection stay at that rate";
  // sync reports the reduced scale.
  if (c.kind == RetimeCase::kSync) result.notes += "\r\nscale " + Text(scale.num) + "/" + Text(scale.den);
  return result;
}

}  // namespace krel::model
