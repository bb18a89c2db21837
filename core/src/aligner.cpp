// The aligner. Every candidate offset's evidence comes from curves over all
// offsets, one set per ratio: the overlap of two sets of disjoint spans as a
// function of the offset is a sum of trapezoids, so its second difference has
// four kinks per pair of spans that can meet, and two running sums give the
// whole curve; the line starts near a reference start are boxes, whose first
// difference has two steps each. Chance is read off the same curves: nearly
// every offset places the lines by chance, so their median and spread are
// what an unrelated film would score.
#include "krel/aligner.h"

// g++ 12 at -O3 takes the zero-filling of a resized std::vector for a
// possible null dereference (a false alarm inside the standard library).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wnull-dereference"
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "krel/frame_mapping.h"

namespace krel {
namespace {

struct FrameSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// A split must win back this many spreads of the whole file's chance; then
// each run must stand on its own, as a whole file must (PruneRuns), so that a
// few lines that fit elsewhere by chance never split a run.
constexpr double kSplitStanding = 3.0;
constexpr std::size_t kMaxSplits = 8;
// The split search keeps one bit per block and offset.
constexpr std::size_t kMaxBlocks = 2048;
constexpr std::size_t kMaxSplitBits = std::size_t{128} << 20;
// Chance is read where at least half of the lines' time falls inside the
// reference's extent; with fewer such offsets than this, at every offset.
constexpr std::size_t kMinChanceOffsets = 64;
// A line start further than this from every reference start counts as this
// far when the offset is settled between frames.
constexpr std::int64_t kSettleCapFrames = 2;
// Ratio 1 is kept unless another stands this much higher.
constexpr double kOtherRatioMargin = 1.0;

// Sorted by start, overlapping and touching spans merged, empty ones gone.
template <class S>
std::vector<S> Union(std::vector<S> spans) {
  std::erase_if(spans, [](const S& s) { return s.end <= s.start; });
  std::sort(spans.begin(), spans.end(), [](const S& a, const S& b) { return a.start < b.start; });
  // Merged in place: no second list of a file's lines.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (kept > 0 && spans[i].start <= spans[kept - 1].end)
      spans[kept - 1].end = std::max(spans[kept - 1].end, spans[i].end);
    else
      spans[kept++] = spans[i];
  }
  spans.resize(kept);
  spans.shrink_to_fit();
  return spans;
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

bool SameScale(FrameScale a, FrameScale b) { return a.num * b.den == b.num * a.den; }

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

// For every offset from -max to max, how many line starts it places within a
// frame of a reference start (onset).
class HitCurve {
 public:
  explicit HitCurve(std::int64_t max_offset)
      : max_(max_offset), steps_(static_cast<std::size_t>(2 * max_offset + 2)) {}

  void Add(std::int64_t start, const std::vector<std::int64_t>& onsets) {
    auto j = std::lower_bound(onsets.begin(), onsets.end(), start - max_ - 1);
    for (; j != onsets.end() && *j <= start + max_ + 1; ++j) {
      const std::int64_t lo = std::max(*j - start - 1, -max_), hi = std::min(*j - start + 1, max_);
      if (lo > hi) continue;
      ++steps_[static_cast<std::size_t>(lo + max_)];
      --steps_[static_cast<std::size_t>(hi + max_ + 1)];
    }
  }

  void Take(std::vector<std::int32_t>& values) {
    values.resize(steps_.size() - 1);
    std::int32_t value = 0;
    for (std::size_t i = 0; i + 1 < steps_.size(); ++i) {
      value += steps_[i];
      values[i] = value;
      steps_[i] = 0;
    }
    steps_.back() = 0;
  }

 private:
  std::int64_t max_;
  std::vector<std::int32_t> steps_;
};

// What chance scores: the median of a curve and its spread (the median
// absolute deviation, scaled to a standard deviation), at no less than floor.
struct Chance {
  double level = 0;
  double spread = 1;
};

template <class T>
Chance ChanceOf(const std::vector<T>& values, const std::vector<std::int64_t>& coverage, std::int64_t least,
                double floor) {
  std::vector<double> sample;
  sample.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    if (coverage[i] >= least) sample.push_back(static_cast<double>(values[i]));
  if (sample.size() < kMinChanceOffsets) {
    sample.clear();
    for (const T& v : values) sample.push_back(static_cast<double>(v));
  }
  auto median = [](std::vector<double>& v) {
    auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
  };
  Chance chance;
  chance.level = median(sample);
  for (double& v : sample) v = std::abs(v - chance.level);
  chance.spread = std::max(1.4826 * median(sample), floor);
  return chance;
}

// The highest of a curve, the smallest shift of equals, as an index.
template <class T>
std::size_t BestIndex(const std::vector<T>& values, std::int64_t max_offset) {
  std::size_t best = static_cast<std::size_t>(max_offset);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::int64_t d = static_cast<std::int64_t>(i) - max_offset;
    const std::int64_t best_d = static_cast<std::int64_t>(best) - max_offset;
    if (values[i] > values[best] || (values[i] == values[best] && std::llabs(d) < std::llabs(best_d))) best = i;
  }
  return best;
}

double Share(std::int64_t overlap, std::int64_t total) {
  return total <= 0 ? 0.0 : static_cast<double>(overlap) / static_cast<double>(total);
}

// The evidence for a set of lines at one scale, at every offset.
struct Evidence {
  FrameScale scale;
  std::int64_t total = 0;             // frames of the lines' union
  std::vector<float> standing;        // in spreads of chance, at every offset; empty when not kept
  Chance overlap_chance, hit_chance;
  std::size_t best = 0;               // the index of the highest standing
  float top = 0;                      // the highest standing
  static_assert(kEdgeFrames == 2, "the offsets at each edge");
  std::array<float, 6> edges{};       // the standings at the offsets within kEdgeFrames of either edge
};

// The offsets within kEdgeFrames of either edge of a curve of size offsets,
// as indices; size for one that does not exist.
std::array<std::size_t, 6> EdgeIndices(std::size_t size) {
  std::array<std::size_t, 6> at{0, 1, 2, size - 3, size - 2, size - 1};
  for (std::size_t& i : at)
    if (i >= size) i = size;
  return at;
}

// The curves of the ratios tried are kept up to this many bytes; the others
// are weighed again when the runner-up is looked for among them, so that a
// long --rates costs time rather than memory.
constexpr std::size_t kKeptCurveBytes = std::size_t{16} << 20;

class Aligner {
 public:
  Aligner(const std::vector<AlignLine>& lines, const Timeline& reference, const AlignOptions& options)
      : lines_(lines), options_(options) {
    const Rate rate = options.rate;
    std::vector<FrameSpan> ref;
    ref.reserve(reference.spans.size());
    onsets_.reserve(reference.spans.size());
    exact_onsets_.reserve(reference.spans.size());
    exact_reference_.reserve(reference.spans.size());
    const WideInt tick_den = WideInt{reference.ticks_per_second} * rate.den;
    auto frame_of = [&](std::int64_t tick) {
      return static_cast<std::int64_t>(RoundHalfUp(WideInt{tick} * rate.num, tick_den));
    };
    for (const Span& s : reference.spans) {
      ref.push_back({frame_of(s.start), frame_of(s.end)});
      if (s.end > s.start) {
        onsets_.push_back(frame_of(s.start));
        exact_onsets_.push_back(s.start);
      }
    }
    reference_ = Union(std::move(ref));
    reference_total_ = TotalLength<FrameSpan, std::int64_t>(reference_);
    std::sort(onsets_.begin(), onsets_.end());
    onsets_.erase(std::unique(onsets_.begin(), onsets_.end()), onsets_.end());
    std::sort(exact_onsets_.begin(), exact_onsets_.end());
    exact_onsets_.erase(std::unique(exact_onsets_.begin(), exact_onsets_.end()), exact_onsets_.end());
    // Exact time in units of 1 / (rate.num * ticks_per_second) seconds: a
    // frame x is x * den * T of them, a tick t is t * num.
    frame_unit_ = WideInt{rate.den} * reference.ticks_per_second;
    rate_num_ = rate.num;
    for (const Span& s : reference.spans)
      exact_reference_.push_back(s);
    exact_reference_ = Union(std::move(exact_reference_));

    lines_rate_ = options.lines_rate.value_or(rate);
    ratios_.push_back({rate, rate, RateName(rate), RateName(rate)});
    for (const RateRatio& r : options.ratios) {
      bool known = false;
      for (const RateRatio& k : ratios_)
        known = known || WideInt{r.to.num} * r.from.den * k.to.den * k.from.num ==
                             WideInt{k.to.num} * k.from.den * r.to.den * r.from.num;
      if (!known && IsSpeedChange(r) && ScaleOf(r, lines_rate_, rate)) ratios_.push_back(r);
    }
    // Whole frames no later than the time asked: an offset found is never
    // beyond it.
    max_offset_ = static_cast<std::int64_t>(WideInt{std::max<std::int64_t>(0, options.max_offset_ms)} * rate.num /
                                            (WideInt{1000} * rate.den));
    same_answer_ = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(RoundHalfUp(WideInt{kSameAnswerMs} * rate.num, WideInt{1000} * rate.den)));
    starts_.reserve(lines_.size());
    for (const AlignLine& line : lines_) starts_.push_back(line.start);
    std::sort(starts_.begin(), starts_.end());
  }

  std::optional<Alignment> Run() {
    if (reference_.empty() || lines_.empty()) return std::nullopt;
    std::size_t kept_bytes = 0;
    for (const RateRatio& r : ratios_) {
      Evidence e = Weigh(0, lines_.size(), ScaleRatio(r));
      const std::size_t bytes = e.standing.size() * sizeof(float);
      if (!evidence_.empty() && kept_bytes + bytes > kKeptCurveBytes)
        std::vector<float>().swap(e.standing);  // its memory freed, not only emptied
      else
        kept_bytes += bytes;
      evidence_.push_back(std::move(e));
    }
    if (evidence_[0].total == 0) return std::nullopt;

    Alignment result;
    result.ratio = ChooseRatio();
    if (evidence_[result.ratio].standing.empty())
      evidence_[result.ratio] = Weigh(0, lines_.size(), evidence_[result.ratio].scale);
    const Evidence& chosen = evidence_[result.ratio];
    ratio_ = chosen.scale;
    std::vector<std::pair<std::size_t, std::int64_t>> runs;  // first line index, offset
    if (options_.splits)
      runs = SplitRuns(chosen);
    else
      runs = {{0, Offset(chosen.best)}};

    for (std::size_t k = 0; k < runs.size(); ++k) {
      const std::size_t first = runs[k].first;
      const std::size_t last = k + 1 < runs.size() ? runs[k + 1].first : lines_.size();
      AlignRun run;
      run.first_line = lines_[first].number;
      run.last_line = lines_[last - 1].number;
      if (runs.size() == 1) {
        run.offset = Settle(first, last, runs[k].second);
        run.score = ScoreAt(first, last, chosen, run.offset);
        run.standing = static_cast<double>(chosen.standing[Index(run.offset)]);
        run.runner_up = RunnerUpOfAll(result.ratio, run.offset);
      } else {
        const Evidence own = Weigh(first, last, ratio_);
        run.offset = Settle(first, last, runs[k].second);
        run.score = ScoreAt(first, last, own, run.offset);
        run.standing = static_cast<double>(own.standing[Index(run.offset)]);
        run.runner_up = RunnerUp(first, last, own, result.ratio, run.offset);
      }
      if (AtEdge(runs[k].second)) {
        run.at_edge = true;
        run.edge = {result.ratio, run.offset, run.score, run.standing};
      } else if (runs.size() == 1) {
        EdgeRival(result.ratio, run);
      }
      run.clear = !run.at_edge && IsClear(run.standing, run.runner_up.standing);
      result.runs.push_back(run);
    }
    result.score = WholeScore(result.runs, runs);
    result.clear = true;
    double worst = -1e300;
    for (const AlignRun& run : result.runs) {
      result.clear = result.clear && run.clear;
      // The least clear run: one at the edge, else the one furthest from the
      // rule, as a share of it.
      const double shortfall = run.at_edge ? 1e300 : std::max(
          1 - run.standing / kMinStanding,
          run.runner_up.standing < kMinStanding
              ? (run.runner_up.standing - run.standing + kRivalGap) / kMinStanding
              : run.runner_up.standing / std::max(run.standing, 1e-9) - kRivalShare);
      if (shortfall > worst) {
        worst = shortfall;
        result.runner_up = run.runner_up;
        result.standing = run.standing;
      }
    }
    result.ratios = ratios_;
    result.max_offset = max_offset_;
    result.max_offset_ms = options_.max_offset_ms;
    return result;
  }

 private:
  FrameScale ScaleRatio(const RateRatio& r) const { return *ScaleOf(r, lines_rate_, options_.rate); }
  std::int64_t Offset(std::size_t index) const { return static_cast<std::int64_t>(index) - max_offset_; }
  std::size_t Index(std::int64_t offset) const { return static_cast<std::size_t>(offset + max_offset_); }

  // Whether a line lasts at least a frame at scale: one made shorter is no
  // evidence, whatever it lands on.
  static bool Lasts(const AlignLine& line, FrameScale scale) {
    return WideInt{line.end - line.start} * scale.num >= scale.den;
  }

  std::vector<FrameSpan> MappedSpans(std::size_t first, std::size_t last, FrameScale ratio) const {
    std::vector<FrameSpan> spans;
    spans.reserve(last - first);
    for (std::size_t i = first; i < last; ++i)
      if (Lasts(lines_[i], ratio)) spans.push_back({Scaled(lines_[i].start, ratio), Scaled(lines_[i].end, ratio)});
    return Union(std::move(spans));
  }

  // The overlap, the line starts on reference starts and the share of the
  // lines inside the reference's extent, at every offset; chance from them.
  Evidence Weigh(std::size_t first, std::size_t last, FrameScale scale) const {
    Evidence e;
    e.scale = scale;
    const std::vector<FrameSpan> mapped = MappedSpans(first, last, scale);
    e.total = TotalLength<FrameSpan, std::int64_t>(mapped);
    OverlapCurve curve(max_offset_);
    std::vector<std::int64_t> overlap;
    for (const FrameSpan& s : mapped) curve.Add(s, reference_);
    curve.Take(overlap);
    const std::vector<FrameSpan> bounds{{reference_.front().start, reference_.back().end}};
    std::vector<std::int64_t> coverage;
    for (const FrameSpan& s : mapped) curve.Add(s, bounds);
    curve.Take(coverage);
    HitCurve hit_curve(max_offset_);
    for (std::size_t i = first; i < last; ++i)
      if (Lasts(lines_[i], scale)) hit_curve.Add(Scaled(lines_[i].start, scale), onsets_);
    std::vector<std::int32_t> hits;
    hit_curve.Take(hits);

    // Spreads of no less than a tenth of the average line and one line: a
    // reference so sparse that chance never varies is not taken for proof.
    const double line = static_cast<double>(e.total) / static_cast<double>(last - first);
    // What chance puts on the reference grows with the share of the lines
    // inside its extent, so the evidence is what stands above that: an
    // offset that leaves half of the lines outside is not held against it.
    const double extent = static_cast<double>(std::max<std::int64_t>(1, bounds.front().end - bounds.front().start));
    const double density = static_cast<double>(reference_total_) / extent;
    const double hit_rate = std::min(1.0, 3 * static_cast<double>(onsets_.size()) / extent) *
                            static_cast<double>(last - first) / static_cast<double>(std::max<std::int64_t>(1, e.total));
    std::vector<float> above_overlap(overlap.size()), above_hits(overlap.size());
    for (std::size_t i = 0; i < overlap.size(); ++i) {
      const double inside = static_cast<double>(coverage[i]);
      above_overlap[i] = static_cast<float>(static_cast<double>(overlap[i]) - density * inside);
      above_hits[i] = static_cast<float>(hits[i] - hit_rate * inside);
    }
    e.overlap_chance = ChanceOf(above_overlap, coverage, (e.total + 1) / 2, std::max(1.0, line / 10));
    e.hit_chance = ChanceOf(above_hits, coverage, (e.total + 1) / 2, 1.0);
    e.standing.resize(overlap.size());
    for (std::size_t i = 0; i < overlap.size(); ++i)
      e.standing[i] = static_cast<float>(
          Standing(e, static_cast<double>(above_overlap[i]), static_cast<double>(above_hits[i])));
    e.best = BestIndex(e.standing, max_offset_);
    e.top = e.standing[e.best];
    const std::array<std::size_t, 6> edges = EdgeIndices(e.standing.size());
    for (std::size_t k = 0; k < edges.size(); ++k)
      e.edges[k] = edges[k] < e.standing.size() ? e.standing[edges[k]] : -1e30f;
    return e;
  }

  static double Standing(const Evidence& e, double overlap, double hits) {
    return ((overlap - e.overlap_chance.level) / e.overlap_chance.spread +
            (hits - e.hit_chance.level) / e.hit_chance.spread) /
           std::sqrt(2.0);
  }

  bool AtEdge(std::int64_t offset) const { return std::llabs(offset) >= max_offset_ - kEdgeFrames; }

  // Another ratio that stands at the edge of the search as a rival to the
  // run's, or ratio 1 whose best lies there, standing out from chance: its
  // answer may lie beyond the edge, where it would stand higher still. (A
  // mapping at a ratio near the right one crosses it somewhere inside the
  // search when the right one is just beyond, and can stand high there.)
  void EdgeRival(std::size_t chosen, AlignRun& run) const {
    for (std::size_t r = 0; r < evidence_.size(); ++r) {
      if (r == chosen) continue;
      const Evidence& e = evidence_[r];
      const std::array<std::size_t, 6> edges = EdgeIndices(static_cast<std::size_t>(2 * max_offset_ + 1));
      for (std::size_t k = 0; k < edges.size(); ++k) {
        const std::size_t i = edges[k];
        if (i > static_cast<std::size_t>(2 * max_offset_)) continue;
        const double standing = static_cast<double>(e.edges[k]);
        // No rate change is preferred: when its best was cut by the edge, a
        // rate change that crosses it inside proves nothing.
        const bool cut_one = r == 0 && e.edges[k] >= e.top;
        if (standing < kMinStanding || (!cut_one && IsClear(run.standing, standing))) continue;
        if (run.at_edge && standing <= run.edge.standing) continue;
        run.at_edge = true;
        run.edge = {r, Offset(i), ScoreAt(0, lines_.size(), e, Offset(i)), standing};
      }
    }
  }

  // 1 unless another ratio stands clearly higher.
  std::size_t ChooseRatio() const {
    std::size_t best = 0;
    const double one = static_cast<double>(evidence_[0].top);
    double best_standing = one;
    for (std::size_t r = 1; r < evidence_.size(); ++r) {
      const double standing = static_cast<double>(evidence_[r].top);
      if (standing > one + kOtherRatioMargin && standing > best_standing) {
        best = r;
        best_standing = standing;
      }
    }
    return best;
  }

  // Whether a mapping at scale and offset puts at least half of the lines'
  // starts within the same-answer distance of where the chosen one puts them.
  bool SameAnswer(FrameScale scale, std::int64_t offset, FrameScale chosen, std::int64_t chosen_offset) const {
    const double delta = static_cast<double>(offset - chosen_offset);
    const double tolerance = static_cast<double>(same_answer_);
    if (SameScale(scale, chosen)) return std::abs(delta) <= tolerance;
    const double slope = static_cast<double>(scale.num) / static_cast<double>(scale.den) -
                         static_cast<double>(chosen.num) / static_cast<double>(chosen.den);
    double lo = (-tolerance - delta) / slope, hi = (tolerance - delta) / slope;
    if (lo > hi) std::swap(lo, hi);
    const auto from = std::lower_bound(starts_.begin(), starts_.end(), lo,
                                       [](std::int32_t s, double v) { return static_cast<double>(s) < v; });
    const auto to = std::upper_bound(starts_.begin(), starts_.end(), hi,
                                     [](double v, std::int32_t s) { return v < static_cast<double>(s); });
    return 2 * (to - from) >= static_cast<std::ptrdiff_t>(starts_.size());
  }

  // The candidate of any ratio that stands highest while placing most lines
  // elsewhere than the chosen mapping does.
  AlignCandidate RunnerUpOfAll(std::size_t ratio, std::int64_t offset) const {
    AlignCandidate best;
    best.standing = -1e300;
    Evidence again;
    for (std::size_t r = 0; r < evidence_.size(); ++r) {
      // A ratio whose highest does not beat the runner-up so far cannot.
      if (static_cast<double>(evidence_[r].top) <= best.standing) continue;
      const Evidence* e = &evidence_[r];
      if (e->standing.empty()) {
        again = Weigh(0, lines_.size(), e->scale);
        e = &again;
      }
      for (std::size_t i = 0; i < e->standing.size(); ++i) {
        if (static_cast<double>(e->standing[i]) <= best.standing) continue;
        if (SameAnswer(e->scale, Offset(i), evidence_[ratio].scale, offset)) continue;
        best = {r, Offset(i), 0.0, static_cast<double>(e->standing[i])};
      }
    }
    if (best.standing == -1e300) return {ratio, offset, 0.0, 0.0};
    best.score = ScoreAt(0, lines_.size(), evidence_[best.ratio], best.offset);
    return best;
  }

  AlignCandidate RunnerUp(std::size_t first, std::size_t last, const Evidence& e, std::size_t ratio,
                          std::int64_t offset) const {
    AlignCandidate best{ratio, offset, 0.0, 0.0};
    bool found = false;
    for (std::size_t i = 0; i < e.standing.size(); ++i) {
      if (std::llabs(Offset(i) - offset) <= same_answer_) continue;
      if (found && static_cast<double>(e.standing[i]) <= best.standing) continue;
      best = {ratio, Offset(i), 0.0, static_cast<double>(e.standing[i])};
      found = true;
    }
    if (found) best.score = ScoreAt(first, last, e, best.offset);
    return best;
  }

  // The share of the lines' time on screen on the reference at one offset.
  double ScoreAt(std::size_t first, std::size_t last, const Evidence& e, std::int64_t offset) const {
    std::vector<FrameSpan> spans = MappedSpans(first, last, e.scale);
    for (FrameSpan& s : spans) s.start += offset, s.end += offset;
    return Share(OverlapOf(spans), std::min(e.total, reference_total_));
  }

  // Frames of disjoint sorted spans on the reference.
  std::int64_t OverlapOf(const std::vector<FrameSpan>& spans) const {
    std::int64_t overlap = 0;
    std::size_t j = 0;
    for (const FrameSpan& s : spans) {
      while (j < reference_.size() && reference_[j].end <= s.start) ++j;
      for (std::size_t k = j; k < reference_.size() && reference_[k].start < s.end; ++k)
        overlap += std::max<std::int64_t>(0, std::min(s.end, reference_[k].end) - std::max(s.start, reference_[k].start));
    }
    return overlap;
  }

  // Between frames: of the offsets next to the one found, the one that puts
  // the line starts nearest to reference starts in exact time; then the one
  // with the most overlap; then the one found.
  std::int64_t Settle(std::size_t first, std::size_t last, std::int64_t offset) const {
    std::int64_t best = offset;
    WideInt best_distance = -1, best_overlap = -1;
    const std::vector<FrameSpan> merged = MappedSpans(first, last, ratio_);
    static_assert(kEdgeFrames == 2, "the offsets settled among");
    for (std::int64_t d : {offset, offset - 1, offset + 1, offset - 2, offset + 2}) {
      if (d < -max_offset_ || d > max_offset_) continue;
      const WideInt distance = OnsetDistance(first, last, d);
      const WideInt overlap = ExactOverlap(merged, d);
      if (best_distance < 0 || distance < best_distance || (distance == best_distance && overlap > best_overlap)) {
        best_distance = distance;
        best_overlap = overlap;
        best = d;
      }
    }
    return best;
  }

  // The sum over lines of how far each start lies from the nearest reference
  // start, each at most kSettleCapFrames, in exact time units.
  WideInt OnsetDistance(std::size_t first, std::size_t last, std::int64_t offset) const {
    const WideInt cap = WideInt{kSettleCapFrames} * frame_unit_;
    WideInt sum = 0;
    for (std::size_t i = first; i < last; ++i) {
      const WideInt at = (WideInt{Scaled(lines_[i].start, ratio_)} + offset) * frame_unit_;
      auto j = std::lower_bound(exact_onsets_.begin(), exact_onsets_.end(), at,
                                [this](std::int64_t tick, WideInt v) { return Exact(tick) < v; });
      WideInt nearest = cap;
      if (j != exact_onsets_.end()) nearest = std::min(nearest, Exact(*j) - at);
      if (j != exact_onsets_.begin()) nearest = std::min(nearest, at - Exact(*(j - 1)));
      sum += nearest;
    }
    return sum;
  }

  // The overlap of the frame spans shifted by offset with the reference, in
  // exact time units; both lists disjoint and sorted.
  WideInt ExactOverlap(const std::vector<FrameSpan>& frames, std::int64_t offset) const {
    WideInt overlap = 0;
    std::size_t j = 0;
    for (const FrameSpan& s : frames) {
      const WideInt a = (WideInt{s.start} + offset) * frame_unit_;
      const WideInt b = (WideInt{s.end} + offset) * frame_unit_;
      while (j < exact_reference_.size() && Exact(exact_reference_[j].end) <= a) ++j;
      for (std::size_t k = j; k < exact_reference_.size() && Exact(exact_reference_[k].start) < b; ++k) {
        const WideInt lo = std::max(a, Exact(exact_reference_[k].start));
        const WideInt hi = std::min(b, Exact(exact_reference_[k].end));
        if (hi > lo) overlap += hi - lo;
      }
    }
    return overlap;
  }

  // The share of the whole result's time on screen that falls on the
  // reference, each frame of either counted once however the runs meet.
  double WholeScore(const std::vector<AlignRun>& found,
                    const std::vector<std::pair<std::size_t, std::int64_t>>& runs) const {
    std::vector<FrameSpan> spans;
    spans.reserve(lines_.size());
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const std::size_t last = k + 1 < runs.size() ? runs[k + 1].first : lines_.size();
      for (std::size_t i = runs[k].first; i < last; ++i)
        spans.push_back({Scaled(lines_[i].start, ratio_) + found[k].offset,
                         Scaled(lines_[i].end, ratio_) + found[k].offset});
    }
    spans = Union(std::move(spans));
    return Share(OverlapOf(spans), std::min(TotalLength<FrameSpan, std::int64_t>(spans), reference_total_));
  }

  // The split search: blocks of lines in order, each at an offset; staying at
  // the previous block's offset is free, moving costs the split penalty. The
  // gains are the whole file's standing, block by block.
  std::vector<std::pair<std::size_t, std::int64_t>> SplitRuns(const Evidence& whole) const {
    const std::size_t width = whole.standing.size();
    const std::size_t blocks =
        std::max<std::size_t>(1, std::min({lines_.size(), kMaxBlocks, kMaxSplitBits / width}));
    const std::size_t block_size = (lines_.size() + blocks - 1) / blocks;
    const std::size_t count = (lines_.size() + block_size - 1) / block_size;
    double penalty = kSplitStanding;
    for (;;) {
      std::vector<std::int64_t> offsets = SearchSplits(whole, block_size, count, penalty);
      std::vector<std::pair<std::size_t, std::int64_t>> runs;
      for (std::size_t b = 0; b < count; ++b)
        if (runs.empty() || runs.back().second != offsets[b]) runs.push_back({b * block_size, offsets[b]});
      if (runs.size() <= kMaxSplits + 1) {
        for (std::size_t k = 1; k < runs.size(); ++k) MoveSplit(whole, runs, k);
        PruneRuns(runs);
        return runs;
      }
      penalty *= 2;
    }
  }

  // A run that is not clear by itself at its offset, or that stands nearly
  // as high at a neighbour's, joins that neighbour; until every run stands.
  void PruneRuns(std::vector<std::pair<std::size_t, std::int64_t>>& runs) const {
    for (bool joined = true; joined && runs.size() > 1;) {
      joined = false;
      for (std::size_t k = 0; k < runs.size() && !joined; ++k) {
        const std::size_t last = k + 1 < runs.size() ? runs[k + 1].first : lines_.size();
        const Evidence own = Weigh(runs[k].first, last, ratio_);
        const double standing = static_cast<double>(own.standing[Index(runs[k].second)]);
        const std::size_t neighbour = k > 0 ? k - 1 : k + 1;
        const double there = static_cast<double>(own.standing[Index(runs[neighbour].second)]);
        if (IsClear(standing, there)) continue;
        if (k > 0) {
          runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
          runs.erase(runs.begin());
          runs.front().first = 0;
        }
        joined = true;
      }
    }
  }

  std::vector<std::int64_t> SearchSplits(const Evidence& whole, std::size_t block_size, std::size_t count,
                                         double penalty) const {
    const std::size_t width = whole.standing.size();
    const double to_overlap = 1 / (std::sqrt(2.0) * whole.overlap_chance.spread);
    const double to_hits = 1 / (std::sqrt(2.0) * whole.hit_chance.spread);
    OverlapCurve curve(max_offset_);
    HitCurve hit_curve(max_offset_);
    std::vector<double> value(width, 0);
    std::vector<std::int64_t> gain;
    std::vector<std::int32_t> hits;
    std::vector<bool> moved(count * width);
    std::vector<std::size_t> came_from(count, 0);
    for (std::size_t b = 0; b < count; ++b) {
      const std::size_t first = b * block_size, last = std::min(lines_.size(), first + block_size);
      for (std::size_t i = first; i < last; ++i) {
        if (!Lasts(lines_[i], ratio_)) continue;
        curve.Add({Scaled(lines_[i].start, ratio_), Scaled(lines_[i].end, ratio_)}, reference_);
        hit_curve.Add(Scaled(lines_[i].start, ratio_), onsets_);
      }
      curve.Take(gain);
      hit_curve.Take(hits);
      const std::size_t top = static_cast<std::size_t>(std::max_element(value.begin(), value.end()) - value.begin());
      const double jump = value[top] - penalty;
      came_from[b] = top;
      for (std::size_t i = 0; i < width; ++i) {
        if (b > 0 && jump > value[i]) {
          value[i] = jump;
          moved[b * width + i] = true;
        }
        value[i] += static_cast<double>(gain[i]) * to_overlap + hits[i] * to_hits;
      }
    }
    std::vector<std::int64_t> offsets(count);
    std::size_t at = BestIndex(value, max_offset_);
    for (std::size_t b = count; b-- > 0;) {
      offsets[b] = Offset(at);
      if (moved[b * width + at]) at = came_from[b];
    }
    return offsets;
  }

  // One line's evidence at an offset, in the whole file's spreads.
  double LineGain(const Evidence& whole, std::size_t i, std::int64_t offset) const {
    if (!Lasts(lines_[i], ratio_)) return 0;
    const std::int64_t a = Scaled(lines_[i].start, ratio_) + offset, b = Scaled(lines_[i].end, ratio_) + offset;
    std::int64_t overlap = 0;
    auto j = std::lower_bound(reference_.begin(), reference_.end(), a,
                              [](const FrameSpan& r, std::int64_t v) { return r.end <= v; });
    for (; j != reference_.end() && j->start < b; ++j) overlap += std::min(b, j->end) - std::max(a, j->start);
    auto o = std::lower_bound(onsets_.begin(), onsets_.end(), a - 1);
    const bool hit = o != onsets_.end() && *o <= a + 1;
    return (static_cast<double>(overlap) / whole.overlap_chance.spread + (hit ? 1 / whole.hit_chance.spread : 0)) /
           std::sqrt(2.0);
  }

  // A split found between blocks, moved to the line that fits best.
  // Of places that fit as well, one that keeps the new file in order (the
  // later run's first start not before the earlier run's last), and of those
  // the widest gap between two lines, where a cut scene leaves one.
  void MoveSplit(const Evidence& whole, std::vector<std::pair<std::size_t, std::int64_t>>& runs,
                 std::size_t k) const {
    // Anywhere between the neighbouring splits: the search itself may have
    // put the split where order is lost, blocks away from where it belongs.
    const std::size_t lo = runs[k - 1].first + 1;
    const std::size_t hi = k + 1 < runs.size() ? runs[k + 1].first - 1 : lines_.size() - 1;
    const std::int64_t before = runs[k - 1].second, after = runs[k].second;
    // With the split at p, lines lo..p-1 go to the earlier run.
    struct Place {
      std::size_t at;
      double gain;
      bool in_order;
      std::int64_t gap;
    };
    std::vector<Place> places;
    double gain = 0;
    for (std::size_t p = lo; p <= hi; ++p) {
      if (p > lo) gain += LineGain(whole, p - 1, before) - LineGain(whole, p - 1, after);
      const bool in_order = Scaled(lines_[p].start, ratio_) + after >= Scaled(lines_[p - 1].start, ratio_) + before;
      places.push_back({p, gain, in_order, std::int64_t{lines_[p].start} - lines_[p - 1].end});
    }
    const bool any_in_order = std::any_of(places.begin(), places.end(), [](const Place& p) { return p.in_order; });
    const Place* best = nullptr;
    constexpr double kEven = 1e-9;
    for (const Place& p : places) {
      if (any_in_order && !p.in_order) continue;
      if (!best || p.gain > best->gain + kEven || (p.gain > best->gain - kEven && p.gap > best->gap)) best = &p;
    }
    runs[k].first = best->at;
  }

  const std::vector<AlignLine>& lines_;
  const AlignOptions& options_;
  std::vector<RateRatio> ratios_;
  std::vector<FrameSpan> reference_;
  std::vector<std::int64_t> onsets_;  // reference starts, in frames, sorted
  std::int64_t reference_total_ = 0;
  // The reference in its own ticks, merged and sorted; Exact gives a tick
  // in exact time units.
  std::vector<Span> exact_reference_;
  std::vector<std::int64_t> exact_onsets_;
  std::int64_t rate_num_ = 1;
  WideInt Exact(std::int64_t tick) const { return WideInt{tick} * rate_num_; }
  std::vector<std::int32_t> starts_;  // the lines' starts, sorted
  WideInt frame_unit_ = 1;
  std::int64_t max_offset_ = 0, same_answer_ = 1;
  std::vector<Evidence> evidence_;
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

bool IsSpeedChange(const RateRatio& ratio) noexcept {
  // to / from against p / q, in exact terms: to.num * from.den * q against p * to.den * from.num.
  const WideInt a = WideInt{ratio.to.num} * ratio.from.den, b = WideInt{ratio.to.den} * ratio.from.num;
  return a * kMinRatio.den >= kMinRatio.num * b && a * kMaxRatio.den <= kMaxRatio.num * b;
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
