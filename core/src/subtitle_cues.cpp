// The cue reader: the kind told from the first lines, then the reader of
// that format line by line; and the whole reference read into a timeline.
#include "krel/subtitle_cues.h"

#include <utility>

#include "cue_format.h"
#include "krel/file_head.h"
#include "krel/line_rule.h"
#include "krel/messages.h"
#include "krel/subtitle_times.h"
#include "original_file.h"
#include "text_blanks.h"

namespace krel {
namespace {

bool IsUtf16Mark(std::string_view first_line) noexcept {
  const std::string_view mark = first_line.substr(0, 2);
  return mark == "\xFF\xFE" || mark == "\xFE\xFF";
}

}  // namespace

CueReader::CueReader(const std::string& path, std::optional<Rate> rate, CueRole role, DamageSink* damage)
    : CueReader(detail::OpenOriginal(path), rate, role, damage) {}

CueReader::CueReader(std::unique_ptr<LineReader> lines, std::optional<Rate> rate, CueRole role, DamageSink* damage)
    : lines_(std::move(lines)), build_(std::make_unique<detail::CueBuild>()), role_(role) {
  build_->sink = damage;
  TellKind(rate);
}

CueReader::~CueReader() = default;

void CueReader::TellKind(std::optional<Rate> rate) {
  const bool original = role_ == CueRole::Original;
  const std::string_view file = original ? "the original" : "the reference";
  std::int64_t& number = build_->counts.lines;
  std::string_view line;
  do {
    if (lines_->AtEnd()) {
      refusal_ = EmptyReferenceReason(file);
      return;
    }
    line = lines_->ReadLine();
    if (++number == 1) {
      if (IsUtf16Mark(line)) {
        refusal_ = original ? kUtf16OriginalReason : kUtf16ReferenceReason;
        return;
      }
      const FileHead head = TakeFileHead(line);
      utf8_mark_ = !head.mark.empty();
      // The frame-rate line is no cue, and its rate wins over the one given.
      // One whose rate cannot be used gives way to the rate given.
      if (const std::optional<FrameRateLine>& rate_line = head.rate_line) {
        rate_ = rate_line->rate.rate ? rate_line->rate.rate : rate;
        if (!rate_) {
          refusal_ = RateReason(original ? kRateLineRate : kReferenceRateLineRate, rate_line->text, rate_line->rate);
          return;
        }
        rate_source_ = rate_line->rate.rate ? RateSource::FrameRateLine : RateSource::Given;
        format_ = detail::FrameCues(*rate_, original);
        return;
      }
    }
    if (original && detail::IsBlankLine(line)) {
      leading_blanks_.append(line);
      leading_blanks_ += '\n';  // a line never holds one
    }
  } while (detail::IsBlankLine(line));

  replay_[replays_++] = {number, line};
  if (detail::IsVttHeader(line)) {
    kind_ = SubtitleKind::WebVTT;
    format_ = detail::VttCues();
  } else if (detail::IsAssSection(line)) {
    kind_ = SubtitleKind::Ass;
    format_ = detail::AssCues();
  } else if (IsValidLine(line)) {
    if (!rate) {
      refusal_ = original ? kAlignNeedsRateReason : kNoReferenceRateReason;
      return;
    }
    rate_ = rate;
    rate_source_ = RateSource::Given;
    format_ = detail::FrameCues(*rate_, original);
    ReportLeadingBlanks();
  } else if (ParseSubRipTimeLine(line)) {
    kind_ = SubtitleKind::SubRip;
    format_ = detail::SubRipCues();
  } else if (!detail::IsCueNumber(line)) {
    refusal_ = UnknownReferenceReason(number, file);
  } else {
    // A cue number: the line after it tells. Its digits are held, as the
    // reader's view of it ends with the next line.
    held_number_.assign(detail::TrimBlanks(line));
    replay_[0].line = held_number_;
    if (lines_->AtEnd()) {
      refusal_ = NumberWithoutTimeReason(number, file);
      return;
    }
    const std::string_view next = lines_->ReadLine();
    if (!ParseSubRipTimeLine(next)) {
      refusal_ = NumberWithoutTimeReason(number, file);
      return;
    }
    replay_[replays_++] = {++number, next};
    kind_ = SubtitleKind::SubRip;
    format_ = detail::SubRipCues();
  }
}

// Blank lines break the line rule: a frame-based original reports them.
void CueReader::ReportLeadingBlanks() {
  std::int64_t number = 0;
  for (std::size_t at = 0; at < leading_blanks_.size();) {
    const std::size_t end = leading_blanks_.find('\n', at);
    build_->Damaged(++number, std::string_view(leading_blanks_).substr(at, end - at));
    at = end + 1;
  }
  leading_blanks_.clear();
}

std::int64_t CueReader::ticks_per_second() const noexcept {
  switch (kind_) {
    case SubtitleKind::SubRip:
    case SubtitleKind::WebVTT: return 1000;
    case SubtitleKind::Ass: return 100;
    case SubtitleKind::FrameBased: break;
  }
  return rate_ ? rate_->num : 1;
}

const CueCounts& CueReader::counts() const noexcept { return build_->counts; }

const Cue* CueReader::Next() {
  if (!refusal_.empty()) return nullptr;
  detail::CueBuild& build = *build_;
  if (!finished_) {
    while (replayed_ < replays_) {
      const Replayed& replayed = replay_[replayed_++];
      if (format_->Take(replayed.number, replayed.line, build)) return HandOut();
    }
    while (!lines_->AtEnd()) {
      const std::string_view line = lines_->ReadLine();
      if (format_->Take(++build.counts.lines, line, build)) return HandOut();
    }
    finished_ = true;
    if (format_->Finish(build)) return HandOut();
  }
  Judge();
  return nullptr;
}

const Cue* CueReader::HandOut() {
  detail::CueBuild& build = *build_;
  build.cue.text = build.text.Lines();
  build.cue.text_cut = build.text.cut();
  ++build.counts.cues;
  if (build.cue.end < build.cue.start) ++build.counts.backwards;
  if (build.cue.text_cut) ++build.counts.texts_cut;
  return &build.cue;
}

// More damaged cues than read ones: more than half of them. An original is
// converted whatever it holds, its damage reported line by line.
void CueReader::Judge() {
  if (role_ == CueRole::Original) return;
  const CueCounts& counts = build_->counts;
  if (counts.cues == 0 && counts.damaged == 0)
    refusal_ = NoCuesReason(kind_, counts.lines);
  else if (counts.damaged > counts.cues)
    refusal_ = UnreadableReferenceReason(kind_, counts.first_damaged_line, counts.damaged,
                                         counts.cues + counts.damaged);
}

ReferenceTimeline ReadReference(CueReader& cues) {
  ReferenceTimeline reference;
  reference.kind = cues.kind();
  reference.rate = cues.rate();
  reference.rate_source = cues.rate_source();
  reference.timeline.ticks_per_second = cues.ticks_per_second();
  std::vector<Span>& spans = reference.timeline.spans;
  while (const Cue* cue = cues.Next()) {
    if (static_cast<std::int64_t>(spans.size()) == kMaxReferenceCues) {
      reference.refusal = TooManyCuesReason(kMaxReferenceCues, cue->line);
      break;
    }
    spans.push_back({cue->start, cue->end});
  }
  reference.counts = cues.counts();
  if (!reference.refusal && !cues.refusal().empty()) reference.refusal = cues.refusal();
  return reference;
}

ReferenceTimeline ReadReference(const std::string& path, std::optional<Rate> reference_fps) {
  CueReader cues(path, reference_fps);
  ReferenceTimeline reference = ReadReference(cues);
  cues.Close();
  return reference;
}

}  // namespace krel
