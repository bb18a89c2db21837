// The convert command: cues read by the reference readers, written in the
// other kind of format through the timing commands' new file and report.
#include "krel/convert.h"

#include <memory>
#include <vector>

#include "decimal.h"
#include "krel/file_head.h"
#include "krel/frame_number.h"
#include "krel/messages.h"
#include "krel/time_text.h"
#include "new_file.h"
#include "style_codes.h"
#include "krel/file_info.h"
#include "text_blanks.h"
#include "text_encoding.h"
#include "utf8.h"

namespace krel {
namespace {

constexpr std::int64_t kMaxFrame = kMaxFrameNumber;

// Damaged cues go to the report as malformed lines do.
class ReportDamage final : public DamageSink {
 public:
  explicit ReportDamage(detail::NewFileText& file) : file_(file) {}
  void Damaged(std::int64_t line, std::string_view text) override { file_.Report(line, text); }

 private:
  detail::NewFileText& file_;
};

// The text through an encoding, when there is one, or checked as UTF-8,
// when it is said to be; the reason naming the line when a byte cannot be
// converted or is no part of a UTF-8 character.
class Recoder {
 public:
  Recoder(std::unique_ptr<detail::TextEncoding> encoding, const std::string& from, const std::string& to,
          bool utf8 = false)
      : encoding_(std::move(encoding)), from_(from), to_(to), utf8_(utf8) {}

  // text then views the converted text, valid until the next call.
  bool Recode(std::string_view& text, std::int64_t line, std::string& reason) {
    if (utf8_) {
      if (const std::size_t at = detail::FirstNonUtf8(text); at != std::string_view::npos) {
        reason = NotUtf8LineReason(line, static_cast<unsigned char>(text[at]));
        return false;
      }
    }
    if (!encoding_) return true;
    if (!encoding_->Convert(text, out_)) {
      reason = UnconvertibleLineReason(line, from_, to_);
      return false;
    }
    text = out_;
    return true;
  }

 private:
  std::unique_ptr<detail::TextEncoding> encoding_;
  std::string from_, to_;
  bool utf8_;
  std::string out_;
};

class Converter {
 public:
  Converter(const ConvertRequest& request, ConvertSummary& summary, detail::NewFileText& file, Recoder& decode,
            Recoder& encode)
      : request_(request), summary_(summary), file_(file), decode_(decode), encode_(encode) {}

  // Every cue of the reader; the reason when the run is refused.
  std::string Run(CueReader& cues) {
    const bool to_frames = summary_.to == SubtitleKind::FrameBased;
    if (summary_.to == SubtitleKind::WebVTT) {
      file_.Write("WEBVTT");
      file_.Write("");
    }
    if (to_frames) file_.Write("{1}{1}", request_.fps_text);
    ticks_per_second_ = cues.ticks_per_second();
    while (const Cue* cue = cues.Next()) {
      if (!(to_frames ? ToFrames(*cue) : FromFrames(*cue))) return reason_;
      ++summary_.counts.cues;
    }
    summary_.counts.other_codes = styles_.other_codes;
    return {};
  }

 private:
  void Order(std::int64_t start, std::int64_t end) {
    const LineOrder::Marks seen = order_.Next(start, end);
    summary_.counts.overlaps += seen.overlaps;
    summary_.counts.out_of_order += seen.out_of_order;
    summary_.counts.backwards += end < start;
  }

  // A frame-based cue as SubRip or WebVTT.
  bool FromFrames(const Cue& cue) {
    const Rate rate = summary_.rate;
    // A frame at num/den fps lasts den ticks.
    const std::int64_t start = cue.start / rate.den, end = cue.end / rate.den;
    Order(start, end);
    std::string_view text = cue.text.empty() ? std::string_view() : cue.text.front();
    if (!decode_.Recode(text, cue.line, reason_)) return false;

    const bool vtt = summary_.to == SubtitleKind::WebVTT;
    const char separator = vtt ? '.' : ',';
    char start_clock[kMaxFileClock], end_clock[kMaxFileClock];
    const WideInt start_ms = FrameToMs(start, rate), end_ms = FrameToMs(end, rate);
    const std::string_view from(start_clock, static_cast<std::size_t>(WriteFileClock(start_clock, start_ms, separator) - start_clock));
    const std::string_view to(end_clock, static_cast<std::size_t>(WriteFileClock(end_clock, end_ms, separator) - end_clock));
    if (!vtt) summary_.counts.beyond_subrip += (start_ms > kMaxSubRipMs) + (end_ms > kMaxSubRipMs);
    if (!vtt) {
      char number[detail::kMaxDecimal];
      file_.Write(std::string_view(number, static_cast<std::size_t>(
                                               detail::WriteDecimal(number, summary_.counts.cues + 1) - number)));
    }
    file_.Write(from, " --> ", to);

    if (!text.empty()) styles_.FrameTextToTags(text, vtt, rows_);
    for (std::size_t k = 0; !text.empty() && k < rows_.size(); ++k) {
      std::string_view row = rows_[k];
      if (detail::IsBlankLine(row)) {
        ++summary_.counts.empty_rows;
        continue;
      }
      summary_.counts.arrow_rows += row.find("-->") != std::string_view::npos;
      if (!encode_.Recode(row, cue.line, reason_)) return false;
      file_.Write(row);
    }
    file_.Write("");
    return true;
  }

  // A SubRip, WebVTT or ASS/SSA cue as a frame-based line.
  bool ToFrames(const Cue& cue) {
    const WideInt start = TicksToFrame(cue.start, ticks_per_second_, summary_.rate);
    const WideInt end = TicksToFrame(cue.end, ticks_per_second_, summary_.rate);
    for (const WideInt frame : {start, end}) {
      if (frame <= kMaxFrame) continue;
      reason_ = OutOfRangeReason(cue.line, frame == start, detail::Decimal(static_cast<std::int64_t>(frame)));
      return false;
    }
    Order(static_cast<std::int64_t>(start), static_cast<std::int64_t>(end));
    summary_.counts.settings += cue.settings;
    summary_.counts.texts_cut += cue.text_cut;

    bool bar = false;
    if (summary_.from == SubtitleKind::Ass) {
      std::string_view text = cue.text.empty() ? std::string_view() : cue.text.front();
      if (!decode_.Recode(text, cue.line, reason_)) return false;
      bar = text.find('|') != std::string_view::npos;
      styles_.AssToFrameText(text, text_);
    } else {
      decoded_.resize(cue.text.size());
      views_.resize(cue.text.size());
      for (std::size_t k = 0; k < cue.text.size(); ++k) {
        std::string_view row = cue.text[k];
        if (!decode_.Recode(row, cue.text_line + static_cast<std::int64_t>(k), reason_)) return false;
        decoded_[k].assign(row);
        views_[k] = decoded_[k];
        bar = bar || row.find('|') != std::string_view::npos;
      }
      styles_.TagsToFrameText(views_, summary_.from == SubtitleKind::WebVTT, text_);
    }
    summary_.counts.bars += bar;
    std::string_view text = text_;
    if (!encode_.Recode(text, cue.line, reason_)) {
      // The row that cannot be converted, where the text came from rows.
      for (std::size_t k = 0; k < views_.size() && summary_.from != SubtitleKind::Ass; ++k) {
        std::string_view row = views_[k];
        if (!encode_.Recode(row, cue.text_line + static_cast<std::int64_t>(k), reason_)) break;
      }
      return false;
    }
    char start_digits[detail::kMaxDecimal], end_digits[detail::kMaxDecimal];
    auto digits = [](char* room, WideInt frame) {
      return std::string_view(room, static_cast<std::size_t>(detail::WriteDecimal(room, static_cast<std::int64_t>(frame)) - room));
    };
    file_.Write("{", digits(start_digits, start), "}{", digits(end_digits, end), "}", text);
    return true;
  }

  const ConvertRequest& request_;
  ConvertSummary& summary_;
  detail::NewFileText& file_;
  Recoder& decode_;
  Recoder& encode_;
  detail::StyleCodes styles_;
  LineOrder order_;
  std::int64_t ticks_per_second_ = 1000;
  std::string reason_;
  // Reused from cue to cue.
  std::vector<std::string> rows_, decoded_;
  std::vector<std::string_view> views_;
  std::string text_;
};

// The encodings of both ends, or the reason they cannot be used.
std::string OpenEncodings(const ConvertRequest& request, ConvertSummary& summary,
                          std::unique_ptr<detail::TextEncoding>& decode,
                          std::unique_ptr<detail::TextEncoding>& encode) {
  if (!request.from_encoding && !request.to_encoding) return {};
  if (!detail::TextEncoding::Available()) return kNoEncodingsReason;
  const std::string from = request.from_encoding.value_or("UTF-8");
  const std::string to = request.to_encoding.value_or("UTF-8");
  std::string reason;
  if (!detail::IsUtf8Name(from) && !(decode = detail::TextEncoding::Open(from, "UTF-8", reason))) return reason;
  if (!detail::IsUtf8Name(to) && !(encode = detail::TextEncoding::Open("UTF-8", to, reason))) return reason;
  summary.from_encoding = from;
  summary.to_encoding = to;
  return {};
}

}  // namespace

Outcome Convert(const std::string& original_path, const std::string& new_path, const ConvertRequest& request) {
  if (original_path.empty()) return Outcome::Refused(Refusal::EmptyOriginalPath);
  if (new_path.empty()) return Outcome::Refused(Refusal::EmptyNewPath);
  ConvertSummary summary;
  summary.to = request.target;
  std::unique_ptr<detail::TextEncoding> decoding, encoding;
  if (std::string reason = OpenEncodings(request, summary, decoding, encoding); !reason.empty())
    return Outcome::RefusedBecause(reason);

  detail::NewFileText file(new_path);
  ReportDamage damage(file);
  CueReader cues(original_path, request.fps, CueRole::Original, &damage);
  if (!cues.refusal().empty()) return Outcome::RefusedBecause(cues.refusal());
  summary.from = cues.kind();
  const bool from_frames = summary.from == SubtitleKind::FrameBased;
  if (from_frames == (request.target == SubtitleKind::FrameBased))
    return Outcome::RefusedBecause(ConvertSideReason(summary.from, request.target));
  if (from_frames) {
    summary.rate = *cues.rate();
    summary.rate_from_line = cues.rate_source() == RateSource::FrameRateLine;
  } else if (request.fps) {
    summary.rate = *request.fps;
  } else {
    return Outcome::RefusedBecause(kConvertNeedsFpsReason);
  }
  const bool utf8_out = !summary.to_encoding || detail::IsUtf8Name(*summary.to_encoding);
  summary.mark_left_out = cues.utf8_mark() && !utf8_out;
  if (cues.utf8_mark() && utf8_out) file.Lead(kUtf8Mark);

  // Text said to be UTF-8 is checked: it goes through as it stands, and
  // WebVTT, always UTF-8, takes no other bytes.
  const bool utf8_in = summary.from_encoding && detail::IsUtf8Name(*summary.from_encoding);
  Recoder decode(std::move(decoding), summary.from_encoding.value_or(""), "UTF-8", utf8_in);
  Recoder encode(std::move(encoding), "UTF-8", summary.to_encoding.value_or(""));
  Converter converter(request, summary, file, decode, encode);
  if (std::string reason = converter.Run(cues); !reason.empty()) return Outcome::RefusedBecause(reason);
  // A file without a single cue, not even a damaged one (an ASS/SSA file
  // without its [Events]), is refused as align refuses such a reference.
  if (const CueCounts& read = cues.counts(); read.cues == 0 && read.damaged == 0)
    return Outcome::RefusedBecause(NoOriginalCuesReason(summary.from, read.lines));
  Outcome outcome = file.Finish(new_path, {}, ConvertNote(summary));
  cues.Close();
  return outcome;
}

}  // namespace krel
