// The cue reader: the kind told from the first lines, then the reader of
// that format line by line; and the whole reference read into a timeline.
#include "krel/subtitle_cues.h"

#include <utility>

#include "cue_format.h"
#include "krel/failures.h"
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

// Text, as no film's first bytes are: no control byte but tab, the line
// ends, form feed, Ctrl-Z (the end of old DOS files) and escape.
bool IsText(std::string_view bytes) noexcept {
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1A && c != 0x1B)
      return false;
  }
  return true;
}

// The line that holds the first CR that no LF follows among the first
// bytes, 0 for none; a CR that ends them counts only where the input ends.
std::int64_t FirstLoneCrLine(std::string_view head, bool whole) noexcept {
  std::int64_t line = 1;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\n') {
      ++line;
    } else if (head[i] == '\r' && (i + 1 < head.size() ? head[i + 1] != '\n' : whole)) {
      return line;
    }
  }
  return 0;
}

}  // namespace

CueReader::CueReader(const std::string& path, std::optional<Rate> rate, CueRole role, DamageSink* damage)
    : CueReader(detail::OpenOriginal(path), rate, role, damage, path) {}

CueReader::CueReader(std::unique_ptr<LineReader> lines, std::optional<Rate> rate, CueRole role, DamageSink* damage)
    : CueReader(std::move(lines), rate, role, damage, std::string()) {}

CueReader::CueReader(std::unique_ptr<LineReader> lines, std::optional<Rate> rate, CueRole role, DamageSink* damage,
                     const std::string& path)
    : lines_(std::move(lines)), build_(std::make_unique<detail::CueBuild>()), role_(role) {
  build_->sink = damage;
  stream_ = path == kStandardStream || !lines_->IsRegularFile();
  TellKind(rate, path);
}

CueReader::~CueReader() = default;

void CueReader::TellKind(std::optional<Rate> rate, const std::string& path) {
  const bool original = role_ == CueRole::Original;
  lines_->LimitLines(kLongestLine);
  const std::string_view head = lines_->Peek(kKindBytes);
  lone_cr_line_ = FirstLoneCrLine(head, head.size() < kKindBytes);
  // A film from a stream could not be opened again by its name for the
  // media reader, which would wait for bytes that were read here.
  if (!original && stream_ && !IsText(head) && !IsUtf16Mark(head)) {
    refusal_ = StreamReferenceReason(path);
    return;
  }
  const std::string_view file = original ? "the original" : "the reference";
  try {
    TellKindFromLines(rate, file);
  } catch (const ELineTooLong& failure) {
    if (original) throw;
    // A reference of no such lines may still be a film.
    RefuseKind(LongKindLineReason(failure.line(), failure.longest(), file));
  }
}

void CueReader::RefuseKind(std::string reason) {
  refusal_ = std::move(reason);
  if (lone_cr_line_ != 0) refusal_ += LoneCrNote(lone_cr_line_);
}

void CueReader::Hold(std::int64_t number, std::string_view line) {
  replay_.push_back({number, held_.size(), line.size()});
  held_.append(line);
}

void CueReader::TellKindFromLines(std::optional<Rate> rate, std::string_view file) {
  const bool original = role_ == CueRole::Original;
  std::int64_t& number = build_->counts.lines;
  std::uint64_t offset = 0;  // where the next line starts, each line end counting one byte
  std::string_view line;
  do {
    if (offset >= kKindBytes) return RefuseKind(OnlyBlanksReason(kKindBytes, number, file));
    if (lines_->AtEnd()) {
      refusal_ = EmptyReferenceReason(file);  // CRs or not, nothing to read
      return;
    }
    line = lines_->ReadLine();
    offset += line.size() + 1;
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
        kind_told_ = true;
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

  Hold(number, line);
  if (detail::IsVttHeader(line)) {
    kind_ = SubtitleKind::WebVTT;
    kind_told_ = true;
    format_ = detail::VttCues();
  } else if (detail::IsAssSection(line)) {
    kind_ = SubtitleKind::Ass;
    kind_told_ = true;
    format_ = detail::AssCues();
  } else if (IsValidLine(line)) {
    kind_told_ = true;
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
    kind_told_ = true;
    format_ = detail::SubRipCues();
  } else if (detail::IsCueNumber(line) || line.find("-->") != std::string_view::npos) {
    FindSubRipTime(number, detail::IsCueNumber(line), offset, file);
  } else {
    RefuseKind(UnknownReferenceReason(number, file));
  }
}

// A cue number or a time line that cannot be read: SubRip when a time line
// that can be read follows among the lines that start in the first
// kKindBytes; the cues before it are then damaged cues like any other.
void CueReader::FindSubRipTime(std::int64_t first, bool numbered, std::uint64_t offset, std::string_view file) {
  std::int64_t& number = build_->counts.lines;
  while (offset < kKindBytes && !lines_->AtEnd()) {
    const std::string_view line = lines_->ReadLine();
    offset += line.size() + 1;
    Hold(++number, line);
    if (ParseSubRipTimeLine(line)) {
      kind_ = SubtitleKind::SubRip;
      kind_told_ = true;
      format_ = detail::SubRipCues();
      return;
    }
  }
  RefuseKind(numbered ? NumberWithoutTimeReason(first, file) : UnknownReferenceReason(first, file));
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
    while (replayed_ < replay_.size()) {
      const Replayed& replayed = replay_[replayed_++];
      if (format_->Take(replayed.number, std::string_view(held_).substr(replayed.at, replayed.size), build))
        return HandOut();
    }
    if (!held_.empty()) {  // no cue handed out still shows it
      held_ = std::string();
      replay_ = {};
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
    RefuseKind(NoCuesReason(kind_, counts.lines));
  else if (counts.damaged > counts.cues)
    RefuseKind(UnreadableReferenceReason(kind_, counts.first_damaged_line, counts.damaged,
                                         counts.cues + counts.damaged));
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
