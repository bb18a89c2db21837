// The aligner. Every candidate offset's score comes from one curve per
// ratio: the overlap of two sets of disjoint spans as a function of the
// offset is a sum of trapezoids, so its second difference has four kinks per
// pair of spans that can meet, and two running sums give the whole curve.
#include "krel/aligner.h"

// g++ 12 at -O3 takes the zero-filling of a resized std::vector for a
// possible null dereference (a false alarm inside the standard library).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wnull-dereference"
#endif

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "krel/frame_mapping.h"

namespace krel {
namespace {

struct FrameSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// A split must win back this much time on screen together with the
// reference, so that a line or two of noise never splits a run.
constexpr std::int64_t kSplitPenaltySeconds = 15;
constexpr std::size_t kMaxSplits = 8;
// Candidates that place the middle of the file within this of the best one
// are the same match, not a rival.
constexpr std::int64_t kSameMatchMs = 2000;
// The split search keeps one bit per block and offset.
constexpr std::size_t kMaxBlocks = 2048;
constexpr std::size_t kMaxSplitBits = std::size_t{128} << 20;

// Sorted by start, overlapping and touching spans merged, empty ones gone.
template <class S>
std::vector<S> Union(std::vector<S> spans) {
  std::erase_if(spans, [](const S& s) { return s.end <= s.start; });
  std::sort(spans.begin(), spans.end(), [](const S& a, const S& b) { return a.start < b.start; });
  std::vector<S> out;
  for (const S& s : spans) {
    if (!out.empty() && s.start <= out.back().end)
      out.back().end = std::max(out.back().end, s.end);
    else
      out.push_back(s);
  }
  return out;
}

template <class S, class T>
T TotalLength(const std::vector<S>& spans) {
  T total = 0;
  for (const S& s : spans) total += s.end - s.start;
  return total;
}

WideInt Gcd(WideInt a, WideInt b) noexcept {
  while (b != 0) {
    const WideInt r = a % b;
    a = b;
    b = r;
  }
  return a == 0 ? 1 : a;
}

std::int64_t Scaled(std::int64_t frame, FrameScale r) {
  return static_cast<std::int64_t>(RoundHalfUp(WideInt{frame} * r.num, r.den));
}

// The overlap of shifted spans with the reference's, for every offset from
// -max to max, in frames.
class OverlapCurve {
 public:
  explicit OverlapCurve(std::int64_t max_offset)
      : max_(max_offset), kinks_(static_cast<std::size_t>(2 * max_offset + 1)) {}

  std::int64_t MaxOffset() const noexcept { return max_; }
  std::size_t Size() const noexcept { return kinks_.size(); }

  // The span [a, b) shifted, against every reference span it can meet.
  void Add(FrameSpan span, const std::vector<FrameSpan>& reference) {
    // The reference is disjoint and sorted, so its ends are sorted too.
    auto j = std::lower_bound(reference.begin(), reference.end(), span.start - max_,
                              [](const FrameSpan& r, std::int64_t v) { return r.end < v; });
    for (; j != reference.end() && j->start <= span.end + max_; ++j) {
      Kink(j->start - span.end, 1);
      Kink(j->start - span.start, -1);
      Kink(j->end - span.end, -1);
      Kink(j->end - span.start, 1);
    }
  }

  // The curve, indexed by offset + max; the kinks are cleared for reuse.
  void Take(std::vector<std::int64_t>& values) {
    values.resize(kinks_.size());
    std::int64_t value = base_, slope = base_slope_;
    for (std::size_t i = 0; i < kinks_.size(); ++i) {
      values[i] = value;
      slope += kinks_[i];
      value += slope;
      kinks_[i] = 0;
    }
    base_ = base_slope_ = 0;
  }

 private:
  // Adds weight * max(0, d - at) to the curve.
  void Kink(std::int64_t at, std::int64_t weight) {
    if (at > max_) return;
    if (at < -max_) {
      base_ += weight * (-max_ - at);
      base_slope_ += weight;
      return;
    }
    kinks_[static_cast<std::size_t>(at + max_)] += weight;
  }

  std::int64_t max_;
  std::vector<std::int64_t> kinks_;
  std::int64_t base_ = 0, base_slope_ = 0;
};

// The best offset of a curve: the highest value, the smallest shift of equals.
std::int64_t BestOffset(const std::vector<std::int64_t>& values, std::int64_t max_offset) {
  std::size_t best = static_cast<std::size_t>(max_offset);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::int64_t d = static_cast<std::int64_t>(i) - max_offset;
    const std::int64_t best_d = static_cast<std::int64_t>(best) - max_offset;
    if (values[i] > values[best] || (values[i] == values[best] && std::llabs(d) < std::llabs(best_d))) best = i;
  }
  return static_cast<std::int64_t>(best) - max_offset;
}

double Share(std::int64_t overlap, std::int64_t total) {
  return total <= 0 ? 0.0 : static_cast<double>(overlap) / static_cast<double>(total);
}

class Aligner {
 public:
  Aligner(const std::vector<AlignLine>& lines, const Timeline& reference, const AlignOptions& options)
      : lines_(lines), options_(options) {
    const Rate rate = options.rate;
    std::vector<FrameSpan> ref;
    ref.reserve(reference.spans.size());
    const WideInt tick_den = WideInt{reference.ticks_per_second} * rate.den;
    for (const Span& s : reference.spans) {
      ref.push_back({static_cast<std::int64_t>(RoundHalfUp(WideInt{s.start} * rate.num, tick_den)),
                     static_cast<std::int64_t>(RoundHalfUp(WideInt{s.end} * rate.num, tick_den))});
    }
    reference_ = Union(std::move(ref));
    reference_total_ = TotalLength<FrameSpan, std::int64_t>(reference_);
    // Exact time in units of 1 / (rate.num * ticks_per_second) seconds: a
    // frame x is x * den * T of them, a tick t is t * num.
    frame_unit_ = WideInt{rate.den} * reference.ticks_per_second;
    for (const Span& s : reference.spans)
      exact_reference_.push_back({WideInt{s.start} * rate.num, WideInt{s.end} * rate.num});
    exact_reference_ = Union(std::move(exact_reference_));

    lines_rate_ = options.lines_rate.value_or(rate);
    ratios_.push_back({rate, rate, RateName(rate), RateName(rate)});
    for (const RateRatio& r : options.ratios) {
      bool known = false;
      for (const RateRatio& k : ratios_)
        known = known || WideInt{r.to.num} * r.from.den * k.to.den * k.from.num ==
                             WideInt{k.to.num} * k.from.den * r.to.den * r.from.num;
      if (!known && ScaleOf(r, lines_rate_, rate)) ratios_.push_back(r);
    }
    max_offset_ = static_cast<std::int64_t>(RoundHalfUp(WideInt{options.max_offset_ms} * rate.num,
                                                        WideInt{1000} * rate.den));
    same_match_ = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(RoundHalfUp(WideInt{kSameMatchMs} * rate.num, WideInt{1000} * rate.den)));
  }

  std::optional<Alignment> Run() {
    if (reference_.empty() || lines_.empty()) return std::nullopt;
    OverlapCurve curve(max_offset_);
    for (const RateRatio& r : ratios_) {
      const FrameScale ratio = ScaleRatio(r);
      std::vector<FrameSpan> mapped = MappedSpans(0, lines_.size(), ratio);
      ratio_totals_.push_back(TotalLength<FrameSpan, std::int64_t>(mapped));
      for (const FrameSpan& s : mapped) curve.Add(s, reference_);
      curves_.emplace_back();
      curve.Take(curves_.back());
    }
    if (ratio_totals_[0] == 0) return std::nullopt;

    Alignment result;
    result.ratio = ChooseRatio();
    ratio_ = ScaleRatio(ratios_[result.ratio]);
    std::vector<std::pair<std::size_t, std::int64_t>> runs;  // first line index, offset
    if (options_.splits)
      runs = SplitRuns(curve);
    else
      runs = {{0, BestOffset(curves_[result.ratio], max_offset_)}};

    std::int64_t overlap = 0;
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const std::size_t first = runs[k].first;
      const std::size_t last = k + 1 < runs.size() ? runs[k + 1].first : lines_.size();
      AlignRun run;
      run.first_line = lines_[first].number;
      run.last_line = lines_[last - 1].number;
      run.offset = Settle(first, last, runs[k].second);
      std::vector<std::int64_t> values;
      std::int64_t total = 0;
      if (runs.size() == 1) {
        values = curves_[result.ratio];
        total = ratio_totals_[result.ratio];
      } else {
        std::vector<FrameSpan> mapped = MappedSpans(first, last, ratio_);
        total = TotalLength<FrameSpan, std::int64_t>(mapped);
        for (const FrameSpan& s : mapped) curve.Add(s, reference_);
        curve.Take(values);
      }
      const std::int64_t at = values[static_cast<std::size_t>(run.offset + max_offset_)];
      overlap += at;
      run.score = Share(at, std::min(total, reference_total_));
      run.runner_up = runs.size() == 1 ? RunnerUpOfAll(run.offset)
                                       : RunnerUp(values, total, result.ratio, run.offset);
      run.clear = at > 0 && run.runner_up.score <= kClearShare * run.score;
      result.runs.push_back(run);
    }
    result.score = Share(overlap, std::min(ratio_totals_[result.ratio], reference_total_));
    result.clear = true;
    double worst = -1;
    for (const AlignRun& run : result.runs) {
      result.clear = result.clear && run.clear;
      const double share = run.score > 0 ? run.runner_up.score / run.score : 2.0;
      if (share > worst) {
        worst = share;
        result.runner_up = run.runner_up;
      }
    }
    result.ratios = ratios_;
    return result;
  }

 private:
  FrameScale ScaleRatio(const RateRatio& r) const { return *ScaleOf(r, lines_rate_, options_.rate); }

  std::vector<FrameSpan> MappedSpans(std::size_t first, std::size_t last, FrameScale ratio) const {
    std::vector<FrameSpan> spans;
    spans.reserve(last - first);
    for (std::size_t i = first; i < last; ++i)
      spans.push_back({Scaled(lines_[i].start, ratio), Scaled(lines_[i].end, ratio)});
    return Union(std::move(spans));
  }

  std::int64_t BestValue(std::size_t ratio) const {
    const std::vector<std::int64_t>& v = curves_[ratio];
    return *std::max_element(v.begin(), v.end());
  }

  double ScoreOf(std::size_t ratio, std::int64_t value) const {
    return Share(value, std::min(ratio_totals_[ratio], reference_total_));
  }

  // 1 unless another ratio scores clearly better.
  std::size_t ChooseRatio() const {
    std::size_t best = 0;
    double best_score = ScoreOf(0, BestValue(0));
    const double one = best_score;
    for (std::size_t r = 1; r < ratios_.size(); ++r) {
      const double score = ScoreOf(r, BestValue(r));
      if (score >= kRatioMargin * one && score > best_score) {
        best = r;
        best_score = score;
      }
    }
    return best;
  }

  // Where a mapping puts the middle line's start.
  WideInt MiddleAt(FrameScale ratio, std::int64_t offset) const {
    return offset + Scaled(lines_[lines_.size() / 2].start, ratio);
  }

  // The best candidate of every ratio that places the middle line more than
  // the same-match distance from where the best puts it.
  AlignCandidate RunnerUpOfAll(std::int64_t offset) const {
    const WideInt middle = MiddleAt(ratio_, offset);
    AlignCandidate best;
    for (std::size_t r = 0; r < ratios_.size(); ++r) {
      const FrameScale scaled = ScaleRatio(ratios_[r]);
      const std::vector<std::int64_t>& v = curves_[r];
      for (std::size_t i = 0; i < v.size(); ++i) {
        const std::int64_t d = static_cast<std::int64_t>(i) - max_offset_;
        WideInt gap = MiddleAt(scaled, d) - middle;
        if (gap < 0) gap = -gap;
        if (gap <= same_match_) continue;
        const double score = ScoreOf(r, v[i]);
        if (score > best.score) best = {r, d, score};
      }
    }
    return best;
  }

  AlignCandidate RunnerUp(const std::vector<std::int64_t>& values, std::int64_t total, std::size_t ratio,
                          std::int64_t offset) const {
    AlignCandidate best{ratio, 0, 0.0};
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::int64_t d = static_cast<std::int64_t>(i) - max_offset_;
      if (std::llabs(d - offset) <= same_match_) continue;
      const double score = Share(values[i], std::min(total, reference_total_));
      if (score > best.score) best = {ratio, d, score};
    }
    return best;
  }

  // The offset near a grid optimum with the most overlap in exact time.
  std::int64_t Settle(std::size_t first, std::size_t last, std::int64_t offset) const {
    std::vector<Span> base;
    base.reserve(last - first);
    for (std::size_t i = first; i < last; ++i)
      base.push_back({Scaled(lines_[i].start, ratio_), Scaled(lines_[i].end, ratio_)});
    base = Union(std::move(base));
    std::int64_t best = offset;
    WideInt best_overlap = -1;
    for (std::int64_t d : {offset, offset - 1, offset + 1, offset - 2, offset + 2}) {
      if (d < -max_offset_ || d > max_offset_) continue;
      const WideInt overlap = ExactOverlap(base, d);
      if (overlap > best_overlap) {
        best_overlap = overlap;
        best = d;
      }
    }
    return best;
  }

  // The overlap of the frame spans shifted by offset with the reference, in
  // exact time units; both lists disjoint and sorted.
  WideInt ExactOverlap(const std::vector<Span>& frames, std::int64_t offset) const {
    WideInt overlap = 0;
    std::size_t j = 0;
    for (const Span& s : frames) {
      const WideInt a = (WideInt{s.start} + offset) * frame_unit_;
      const WideInt b = (WideInt{s.end} + offset) * frame_unit_;
      while (j < exact_reference_.size() && exact_reference_[j].end <= a) ++j;
      for (std::size_t k = j; k < exact_reference_.size() && exact_reference_[k].start < b; ++k) {
        const WideInt lo = std::max(a, exact_reference_[k].start);
        const WideInt hi = std::min(b, exact_reference_[k].end);
        if (hi > lo) overlap += hi - lo;
      }
    }
    return overlap;
  }

  // The split search: blocks of lines in order, each at an offset; staying at
  // the previous block's offset is free, moving costs the split penalty.
  std::vector<std::pair<std::size_t, std::int64_t>> SplitRuns(OverlapCurve& curve) const {
    const std::size_t width = curve.Size();
    const std::size_t blocks =
        std::max<std::size_t>(1, std::min({lines_.size(), kMaxBlocks, kMaxSplitBits / width}));
    const std::size_t block_size = (lines_.size() + blocks - 1) / blocks;
    const std::size_t count = (lines_.size() + block_size - 1) / block_size;
    std::int64_t penalty = static_cast<std::int64_t>(
        RoundHalfUp(WideInt{kSplitPenaltySeconds} * options_.rate.num, options_.rate.den));
    for (;;) {
      std::vector<std::int64_t> offsets = SearchSplits(curve, block_size, count, penalty);
      std::vector<std::pair<std::size_t, std::int64_t>> runs;
      for (std::size_t b = 0; b < count; ++b)
        if (runs.empty() || runs.back().second != offsets[b]) runs.push_back({b * block_size, offsets[b]});
      if (runs.size() <= kMaxSplits + 1) {
        if (block_size > 1)
          for (std::size_t k = 1; k < runs.size(); ++k) MoveSplit(runs, k, block_size);
        return runs;
      }
      penalty *= 2;
    }
  }

  std::vector<std::int64_t> SearchSplits(OverlapCurve& curve, std::size_t block_size, std::size_t count,
                                         std::int64_t penalty) const {
    const std::size_t width = curve.Size();
    std::vector<std::int64_t> value(width, 0), gain;
    std::vector<bool> moved(count * width);
    std::vector<std::size_t> came_from(count, 0);
    for (std::size_t b = 0; b < count; ++b) {
      const std::size_t first = b * block_size, last = std::min(lines_.size(), first + block_size);
      for (std::size_t i = first; i < last; ++i)
        curve.Add({Scaled(lines_[i].start, ratio_), Scaled(lines_[i].end, ratio_)}, reference_);
      curve.Take(gain);
      const std::size_t top = static_cast<std::size_t>(std::max_element(value.begin(), value.end()) - value.begin());
      const std::int64_t jump = value[top] - penalty;
      came_from[b] = top;
      for (std::size_t i = 0; i < width; ++i) {
        if (b > 0 && jump > value[i]) {
          value[i] = jump;
          moved[b * width + i] = true;
        }
        value[i] += gain[i];
      }
    }
    std::vector<std::int64_t> offsets(count);
    std::size_t at = static_cast<std::size_t>(
        BestOffset(value, curve.MaxOffset()) + curve.MaxOffset());
    for (std::size_t b = count; b-- > 0;) {
      offsets[b] = static_cast<std::int64_t>(at) - curve.MaxOffset();
      if (moved[b * width + at]) at = came_from[b];
    }
    return offsets;
  }

  // Frames of one line on screen with the reference at an offset.
  std::int64_t LineOverlap(std::size_t i, std::int64_t offset) const {
    const std::int64_t a = Scaled(lines_[i].start, ratio_) + offset, b = Scaled(lines_[i].end, ratio_) + offset;
    std::int64_t overlap = 0;
    auto j = std::lower_bound(reference_.begin(), reference_.end(), a,
                              [](const FrameSpan& r, std::int64_t v) { return r.end <= v; });
    for (; j != reference_.end() && j->start < b; ++j) overlap += std::min(b, j->end) - std::max(a, j->start);
    return overlap;
  }

  // A split found between blocks, moved to the line between them that fits best.
  void MoveSplit(std::vector<std::pair<std::size_t, std::int64_t>>& runs, std::size_t k,
                 std::size_t block_size) const {
    const std::size_t lo = std::max(runs[k - 1].first + 1, runs[k].first - std::min(runs[k].first, block_size));
    const std::size_t hi = std::min(k + 1 < runs.size() ? runs[k + 1].first - 1 : lines_.size() - 1,
                                    runs[k].first + block_size);
    // Moving the split from lo to split: lines lo..split-1 go to the earlier run.
    std::int64_t gain = 0, best_gain = 0;
    std::size_t best = lo;
    for (std::size_t i = lo; i < hi; ++i) {
      gain += LineOverlap(i, runs[k - 1].second) - LineOverlap(i, runs[k].second);
      if (gain > best_gain) {
        best_gain = gain;
        best = i + 1;
      }
    }
    runs[k].first = best;
  }

  const std::vector<AlignLine>& lines_;
  const AlignOptions& options_;
  std::vector<RateRatio> ratios_;
  std::vector<FrameSpan> reference_;
  std::int64_t reference_total_ = 0;
  struct WideSpan {
    WideInt start, end;
  };
  std::vector<WideSpan> exact_reference_;
  WideInt frame_unit_ = 1;
  std::int64_t max_offset_ = 0, same_match_ = 1;
  std::vector<std::int64_t> ratio_totals_;
  std::vector<std::vector<std::int64_t>> curves_;
  Rate lines_rate_;
  FrameScale ratio_;
};

}  // namespace

std::optional<FrameScale> ScaleOf(const RateRatio& ratio, Rate lines_rate, Rate rate) {
  WideInt a = WideInt{ratio.to.num} * ratio.from.den, b = WideInt{ratio.to.den} * ratio.from.num;
  WideInt c = WideInt{rate.num} * lines_rate.den, d = WideInt{rate.den} * lines_rate.num;
  WideInt g = Gcd(a, b);
  a /= g, b /= g;
  g = Gcd(c, d);
  c /= g, d /= g;
  g = Gcd(a, d);
  a /= g, d /= g;
  g = Gcd(c, b);
  c /= g, b /= g;
  // A frame (31 bits) times the scale stays inside 127 bits.
  constexpr WideInt kLimit = WideInt{1} << 94;
  if (c > kLimit / a || d > kLimit / b) return std::nullopt;
  return FrameScale{a * c, b * d};
}

std::vector<RateRatio> CommonRateRatios() {
  const Rate film{24000, 1001}, film24{24, 1}, pal{25, 1}, ntsc{30000, 1001};
  const std::pair<std::pair<Rate, const char*>, std::pair<Rate, const char*>> pairs[] = {
      {{pal, "25"}, {film, "23.976"}},
      {{pal, "25"}, {film24, "24"}},
      {{film24, "24"}, {film, "23.976"}},
      {{ntsc, "29.97"}, {pal, "25"}},
  };
  std::vector<RateRatio> ratios;
  for (const auto& [a, b] : pairs) {
    ratios.push_back({a.first, b.first, a.second, b.second});
    ratios.push_back({b.first, a.first, b.second, a.second});
  }
  return ratios;
}

std::int64_t OffsetMs(std::int64_t frames, Rate rate) noexcept {
  const WideInt ms = RoundHalfUp((frames < 0 ? -WideInt{frames} : WideInt{frames}) * rate.den * 1000, rate.num);
  return static_cast<std::int64_t>(frames < 0 ? -ms : ms);
}

std::optional<Alignment> Align(const std::vector<AlignLine>& lines, const Timeline& reference,
                               const AlignOptions& options) {
  return Aligner(lines, reference, options).Run();
}

}  // namespace krel
