// The aligner on made-up films: a truth of lines at known frames, a
// reference made from it (times, lines missing, extra, merged, split), and
// an original that is the truth moved by a known mapping. Aligned back, every
// line must land within one frame of the truth, exactly when the ratio is 1.
#include "krel/aligner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "krel/frame_mapping.h"

namespace krel {
namespace {

const Rate kPal{25, 1};
const Rate kFilm{24000, 1001};

// The default search at 25 fps.
AlignOptions Search(bool splits) {
  AlignOptions options;
  options.rate = kPal;
  options.ratios = CommonRateRatios();
  options.splits = splits;
  return options;
}

// Lines of 1 to 4 s with gaps of 0.3 to 5 s, from about 10 s on.
std::vector<AlignLine> MakeFilm(unsigned seed, std::size_t count, Rate rate) {
  std::mt19937 random(seed);
  auto frames = [&](int lo_ms, int hi_ms) {
    const int ms = std::uniform_int_distribution<int>(lo_ms, hi_ms)(random);
    return static_cast<std::int32_t>(RoundHalfUp(WideInt{ms} * rate.num, WideInt{1000} * rate.den));
  };
  std::vector<AlignLine> lines;
  std::int32_t at = frames(8000, 12000);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t start = at, end = start + frames(1000, 4000);
    lines.push_back({static_cast<std::int64_t>(i + 1), start, end});
    at = end + frames(300, 5000);
  }
  return lines;
}

struct ReferenceShape {
  std::int64_t ticks_per_second = 1000;  // 1000 SubRip, 100 ASS
  int missing_percent = 0;
  int extra_percent = 0;
  bool merge_and_split = false;
};

// The truth's times as a reference would hold them.
Timeline MakeReference(const std::vector<AlignLine>& truth, Rate rate, const ReferenceShape& shape, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  Timeline reference{shape.ticks_per_second, {}};
  auto ticks = [&](std::int64_t frame) {
    return static_cast<std::int64_t>(RoundHalfUp(WideInt{frame} * rate.den * shape.ticks_per_second, rate.num));
  };
  for (std::size_t i = 0; i < truth.size(); ++i) {
    if (percent(random) < shape.missing_percent) continue;
    Span span{ticks(truth[i].start), ticks(truth[i].end)};
    if (shape.merge_and_split && i + 1 < truth.size() && percent(random) < 10) {
      span.end = ticks(truth[++i].end);  // two lines shown as one
    } else if (shape.merge_and_split && percent(random) < 10) {
      const std::int64_t middle = (span.start + span.end) / 2;  // one line shown as two
      reference.spans.push_back({span.start, middle});
      span.start = middle;
    }
    reference.spans.push_back(span);
    if (percent(random) < shape.extra_percent) {
      const std::int64_t after = span.end + shape.ticks_per_second / 10;
      reference.spans.push_back({after, after + shape.ticks_per_second / 2});
    }
  }
  return reference;
}

// The original whose lines the mapping offset + round(f * to / from) takes
// back to the truth.
std::vector<AlignLine> Unmap(const std::vector<AlignLine>& truth, Rate from, Rate to, std::int64_t offset) {
  std::vector<AlignLine> original = truth;
  auto back = [&](std::int32_t frame) {
    return static_cast<std::int32_t>(
        RoundHalfUp((WideInt{frame} - offset) * to.den * from.num, WideInt{to.num} * from.den));
  };
  for (AlignLine& line : original) {
    line.start = back(line.start);
    line.end = back(line.end);
  }
  return original;
}

// The largest distance, in frames, of a line's start from the truth; the
// lines around a cut are left out with beside_cuts, as a line that fits as
// well on either side has nothing to place it by.
std::int64_t WorstMiss(const Alignment& found, const std::vector<AlignLine>& original,
                       const std::vector<AlignLine>& truth, const std::vector<std::size_t>& beside_cuts = {}) {
  const RateRatio& ratio = found.ratios[found.ratio];
  std::int64_t worst = 0;
  std::size_t run = 0;
  for (std::size_t i = 0; i < original.size(); ++i) {
    while (run + 1 < found.runs.size() && found.runs[run + 1].first_line <= original[i].number) ++run;
    const FrameScale scale = *ScaleOf(ratio, kPal, kPal);
    const FrameMapping mapping = FrameMapping::Scaled(scale.num, scale.den, found.runs[run].offset);
    if (std::find(beside_cuts.begin(), beside_cuts.end(), i) != beside_cuts.end()) continue;
    const auto miss = static_cast<std::int64_t>(mapping.Map(original[i].start)) - truth[i].start;
    worst = std::max(worst, miss < 0 ? -miss : miss);
  }
  return worst;
}

struct AlignCase {
  const char* name;
  std::int64_t offset;  // frames
  Rate from, to;        // the ratio that takes the original back
  ReferenceShape shape;
};

class AlignCases : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignCases, EveryLineLandsBack) {
  const AlignCase& c = GetParam();
  const std::vector<AlignLine> truth = MakeFilm(7, 400, kPal);
  const Timeline reference = MakeReference(truth, kPal, c.shape, 11);
  const std::vector<AlignLine> original = Unmap(truth, c.from, c.to, c.offset);
  const std::optional<Alignment> found = Align(original, reference, Search(false));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->clear) << found->score << " against " << found->runner_up.score;
  const RateRatio& ratio = found->ratios[found->ratio];
  EXPECT_EQ(ratio.from, c.from);
  EXPECT_EQ(ratio.to, c.to);
  ASSERT_EQ(found->runs.size(), 1u);
  EXPECT_LE(WorstMiss(*found, original, truth), c.from == c.to ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Aligner, AlignCases,
    ::testing::Values(AlignCase{"Later", 312, kPal, kPal, {}},
                      AlignCase{"Earlier", -1200, kPal, kPal, {}},
                      // 3 frames inside the edge of 300 s: the offsets either side are searched.
                      AlignCase{"NearTheLimit", 7497, kPal, kPal, {}},
                      AlignCase{"NoChange", 0, kPal, kPal, {}},
                      AlignCase{"MissingAndExtra", 4321, kPal, kPal, {1000, 20, 10, false}},
                      AlignCase{"MergedAndSplit", -77, kPal, kPal, {1000, 0, 0, true}},
                      AlignCase{"AssCentiseconds", 91, kPal, kPal, {100, 20, 10, true}},
                      AlignCase{"PalToFilm", 40, kPal, kFilm, {}},
                      AlignCase{"FilmToPal", -40, kFilm, kPal, {1000, 20, 10, false}},
                      AlignCase{"PalTo24", 0, kPal, Rate{24, 1}, {}},
                      AlignCase{"NtscToPal", 250, Rate{30000, 1001}, kPal, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Aligner, RefusesAnUnrelatedReference) {
  const std::vector<AlignLine> film = MakeFilm(7, 400, kPal);
  const Timeline other = MakeReference(MakeFilm(99, 400, kPal), kPal, {}, 11);
  const std::optional<Alignment> found = Align(film, other, Search(false));
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->clear) << found->score << " against " << found->runner_up.score;
  const std::optional<Alignment> split = Align(film, other, Search(true));
  ASSERT_TRUE(split);
  EXPECT_FALSE(split->clear);
}

TEST(Aligner, ReferenceAtAnotherFrameRateComparesInTime) {
  const std::vector<AlignLine> truth = MakeFilm(5, 300, kPal);
  // The same truth as a frame-based reference at 23.976: ticks are frames * 1001 at 24000 a second.
  Timeline reference{24000, {}};
  for (const AlignLine& line : truth) {
    auto at = [](std::int32_t pal) { return static_cast<std::int64_t>(RoundHalfUp(WideInt{pal} * 24000, 25 * 1001)) * 1001; };
    reference.spans.push_back({at(line.start), at(line.end)});
  }
  const std::vector<AlignLine> original = Unmap(truth, kPal, kPal, 500);
  const std::optional<Alignment> found = Align(original, reference, Search(false));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->clear);
  EXPECT_LE(WorstMiss(*found, original, truth), 1);
}

struct SplitCase {
  const char* name;
  std::vector<std::pair<std::size_t, std::int64_t>> cuts;  // from line index on, this offset
};

class SplitCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCases, EachRunFindsItsOffset) {
  const std::vector<AlignLine> truth = MakeFilm(3, 400, kPal);
  // A line that the reference lacks has nothing to place it by at a cut.
  const Timeline reference = MakeReference(truth, kPal, {1000, 0, 10, true}, 5);
  std::vector<AlignLine> original = truth;
  for (std::size_t i = 0; i < original.size(); ++i) {
    std::int64_t offset = 0;
    for (const auto& [from, o] : GetParam().cuts)
      if (i >= from) offset = o;
    original[i].start = static_cast<std::int32_t>(truth[i].start - offset);
    original[i].end = static_cast<std::int32_t>(truth[i].end - offset);
  }
  const std::optional<Alignment> found = Align(original, reference, Search(true));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->clear);
  ASSERT_EQ(found->runs.size(), GetParam().cuts.size());
  for (std::size_t k = 0; k < found->runs.size(); ++k) {
    EXPECT_EQ(found->runs[k].offset, GetParam().cuts[k].second) << k;
    EXPECT_EQ(found->runs[k].first_line, static_cast<std::int64_t>(GetParam().cuts[k].first) + 1) << k;
  }
  EXPECT_EQ(WorstMiss(*found, original, truth), 0);
  EXPECT_LE(found->score, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Aligner, SplitCases,
    ::testing::Values(SplitCase{"NoCut", {{0, 250}}},
                      SplitCase{"OneCut", {{0, 250}, {150, -500}}},
                      SplitCase{"TwoCuts", {{0, 0}, {120, 1500}, {260, 700}}}),
    [](const auto& row) { return std::string(row.param.name); });

// Any film, moved by a random offset, ratio from the list and up to two
// cuts, then aligned back against itself as SubRip would time it.
TEST(Aligner, RandomFilmsComeBack) {
  const std::vector<RateRatio> ratios = CommonRateRatios();
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const std::size_t count = static_cast<std::size_t>(pick(120, 600));
    const std::vector<AlignLine> truth = MakeFilm(seed * 31, count, kPal);
    const Timeline reference = MakeReference(truth, kPal, {}, seed);
    const bool stretched = seed % 3 == 0;
    const RateRatio ratio = stretched ? ratios[static_cast<std::size_t>(pick(0, static_cast<int>(ratios.size()) - 1))]
                                      : RateRatio{kPal, kPal, "25", "25"};
    // Runs of at least 50 lines, their offsets at least 20 s apart.
    std::vector<std::pair<std::size_t, std::int64_t>> runs = {{0, pick(-6000, 6000)}};
    const int cuts = stretched ? 0 : pick(0, 2);
    for (int k = 0; k < cuts; ++k) {
      const std::size_t from = runs.back().first + 50 + static_cast<std::size_t>(pick(0, 40));
      if (from + 50 > count) break;
      std::int64_t jump = (pick(0, 1) ? 1 : -1) * pick(500, 2500);
      if (std::llabs(runs.back().second + jump) > 7000) jump = -jump;
      runs.push_back({from, runs.back().second + jump});
    }
    std::vector<AlignLine> original;
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const std::size_t last = k + 1 < runs.size() ? runs[k + 1].first : count;
      const std::vector<AlignLine> part(truth.begin() + static_cast<std::ptrdiff_t>(runs[k].first),
                                        truth.begin() + static_cast<std::ptrdiff_t>(last));
      for (const AlignLine& line : Unmap(part, ratio.from, ratio.to, runs[k].second)) original.push_back(line);
    }
    const std::optional<Alignment> found = Align(original, reference, Search(cuts > 0));
    ASSERT_TRUE(found) << seed;
    EXPECT_TRUE(found->clear) << seed;
    EXPECT_EQ(found->runs.size(), runs.size()) << seed;

    std::vector<std::size_t> beside_cuts;
    for (std::size_t k = 1; k < runs.size(); ++k) beside_cuts.insert(beside_cuts.end(), {runs[k].first - 1, runs[k].first});
    EXPECT_LE(WorstMiss(*found, original, truth, beside_cuts), stretched && !ratio.IsOne() ? 1 : 0) << seed;
    EXPECT_LE(found->score, 1.0) << seed;
  }
}

// Speech as a detector finds it under dense dialogue: each line's voice
// starts at the line's start (to a few ms) and ends 0.3 to 1.2 s before the
// line leaves the screen, pauses under 300 ms are closed, and people speak
// most of the time. A plateau of overlap, and chance that overlaps a lot.
struct SpeechShape {
  int jitter_ms = 20;        // of each detected start
  bool merge_close = true;   // pauses under 300 ms closed
  int unspoken_percent = 0;  // lines with no voice under them
  int extra_percent = 0;     // speech with no line (unsubtitled, or noise taken for speech)
};

Timeline MakeSpeech(const std::vector<AlignLine>& truth, Rate rate, const SpeechShape& shape, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  auto ms_of = [&](std::int64_t frame) {
    return static_cast<std::int64_t>(RoundHalfUp(WideInt{frame} * rate.den * 1000, rate.num));
  };
  std::vector<Span> spans;  // in ms
  for (const AlignLine& line : truth) {
    if (percent(random) < shape.unspoken_percent) continue;
    const std::int64_t start = ms_of(line.start) + std::uniform_int_distribution<int>(-shape.jitter_ms, shape.jitter_ms)(random);
    const std::int64_t end = std::max(start + 400, ms_of(line.end) - std::uniform_int_distribution<int>(300, 1200)(random));
    spans.push_back({start, end});
    if (percent(random) < shape.extra_percent) spans.push_back({end + 150, end + 150 + 900});
  }
  Timeline speech{100, {}};
  for (const Span& s : spans) {
    const Span ticks{s.start / 10, s.end / 10};
    if (shape.merge_close && !speech.spans.empty() && ticks.start - speech.spans.back().end < 30)
      speech.spans.back().end = std::max(speech.spans.back().end, ticks.end);
    else
      speech.spans.push_back(ticks);
  }
  return speech;
}

// Lines of 1.2 to 4 s with gaps of 0.2 to 1.5 s: people speak some 60 % of the time.
std::vector<AlignLine> MakeDenseFilm(unsigned seed, std::size_t count, Rate rate) {
  std::mt19937 random(seed);
  auto frames = [&](int lo_ms, int hi_ms) {
    const int ms = std::uniform_int_distribution<int>(lo_ms, hi_ms)(random);
    return static_cast<std::int32_t>(RoundHalfUp(WideInt{ms} * rate.num, WideInt{1000} * rate.den));
  };
  std::vector<AlignLine> lines;
  std::int32_t at = frames(3000, 6000);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t start = at, end = start + frames(1200, 4000);
    lines.push_back({static_cast<std::int64_t>(i + 1), start, end});
    at = end + frames(200, 1500);
  }
  return lines;
}

struct SpeechCase {
  const char* name;
  std::size_t lines;
  std::int64_t offset;
  Rate from, to;
  SpeechShape shape;
};

class SpeechCases : public ::testing::TestWithParam<SpeechCase> {};

// Right answers on dense speech are clear, and their starts land where the
// voice starts, not where the overlap of whole spans is flattest.
TEST_P(SpeechCases, DenseDialogueIsClearAndStartsOnTheVoice) {
  const SpeechCase& c = GetParam();
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const std::vector<AlignLine> truth = MakeDenseFilm(seed, c.lines, kPal);
    const Timeline speech = MakeSpeech(truth, kPal, c.shape, seed + 100);
    const std::vector<AlignLine> original = Unmap(truth, c.from, c.to, c.offset);
    const std::optional<Alignment> found = Align(original, speech, Search(false));
    ASSERT_TRUE(found) << seed;
    EXPECT_TRUE(found->clear) << seed << ": " << found->standing << " against " << found->runner_up.standing;
    EXPECT_EQ(found->ratios[found->ratio].from, c.from) << seed;
    EXPECT_EQ(found->ratios[found->ratio].to, c.to) << seed;
    EXPECT_LE(WorstMiss(*found, original, truth), 1) << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Aligner, SpeechCases,
    ::testing::Values(SpeechCase{"TwoMinutes", 30, 300, kPal, kPal, {}},
                      SpeechCase{"Longer", 300, -2000, kPal, kPal, {}},
                      SpeechCase{"UnspokenAndExtra", 120, 77, kPal, kPal, {20, true, 15, 15}},
                      SpeechCase{"RateChange", 120, -50, kPal, kFilm, {}},
                      // 0.1 % from 25 / 24: only the starts tell them apart.
                      SpeechCase{"CloseRates", 60, 40, kPal, Rate{24, 1}, {10, true, 0, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

// However much of the film is speech, an unrelated one is refused.
TEST(Aligner, RefusesUnrelatedDenseSpeech) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const std::vector<AlignLine> film = MakeDenseFilm(seed, 60 * seed, kPal);
    const Timeline other = MakeSpeech(MakeDenseFilm(seed + 50, 60 * seed, kPal), kPal, {}, seed);
    for (const bool splits : {false, true}) {
      const std::optional<Alignment> found = Align(film, other, Search(splits));
      ASSERT_TRUE(found);
      EXPECT_FALSE(found->clear) << seed << (splits ? " with splits: " : ": ") << found->standing << " against "
                                 << found->runner_up.standing;
    }
  }
}

// On a 3-minute film a cut before the last 11 lines is found: a split need
// not win back a fixed length of time, only stand out from chance.
TEST(Aligner, ShortFilmSplitsForAFewLines) {
  const std::vector<AlignLine> truth = MakeDenseFilm(9, 50, kPal);
  const Timeline speech = MakeSpeech(truth, kPal, {}, 3);
  std::vector<AlignLine> original = Unmap(truth, kPal, kPal, 0);
  for (std::size_t i = 39; i < original.size(); ++i) original[i].start -= 150, original[i].end -= 150;
  const std::optional<Alignment> found = Align(original, speech, Search(true));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->clear);
  ASSERT_EQ(found->runs.size(), 2u);
  EXPECT_EQ(found->runs[1].first_line, 40);
  EXPECT_EQ(found->runs[1].offset, 150);
  EXPECT_LE(found->score, 1.0);
}

// A scene cut from the film between two lines 40 s apart. The three lines
// before the cut fit a little better 35 s earlier, where the reference has
// cues like them, but putting them there would take the new file back in
// time: the split stays in the gap, where the file keeps its order.
TEST(Aligner, ASplitKeepsTheFileInOrder) {
  std::vector<AlignLine> truth = MakeDenseFilm(4, 200, kPal);
  for (std::size_t i = 120; i < truth.size(); ++i) truth[i].start += 1000, truth[i].end += 1000;  // 40 s of no lines
  // The film lost 35 s of that gap: the later lines come 875 frames earlier.
  std::vector<AlignLine> film = truth;
  for (std::size_t i = 120; i < film.size(); ++i) film[i].start -= 875, film[i].end -= 875;
  Timeline reference = MakeReference(film, kPal, {}, 8);
  for (std::size_t i = 117; i < 120; ++i) {
    reference.spans[i].end -= 200;
    reference.spans.push_back({(truth[i].start - 875) * 40, (truth[i].end - 875) * 40});
  }
  const std::optional<Alignment> found = Align(truth, reference, Search(true));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->clear);
  ASSERT_EQ(found->runs.size(), 2u);
  EXPECT_EQ(found->runs[1].first_line, 121);
  EXPECT_EQ(found->runs[1].offset, -875);
  EXPECT_LE(found->score, 1.0);
}

// The verdict's rule on the standings seen on films: a runner-up at the
// level chance reaches only has to trail; one that is an answer itself must
// trail far.
TEST(Aligner, ClearMeansAboveChanceAndNoOtherAnswer) {
  struct Row {
    double best, runner_up;
    bool clear;
  };
  for (const Row& row : {Row{9.5, 5.9, true},     // under brown noise at 0 dB SNR
                         Row{12.0, 7.9, true},    // a short film
                         Row{8.5, 7.0, false},    // chance nearly as high
                         Row{7.9, 3.0, false},    // not above chance enough
                         Row{5.8, 5.6, false},    // an unrelated film
                         Row{30.5, 25.9, false},  // a scene that repeats
                         Row{40.0, 23.9, true}})
    EXPECT_EQ(IsClear(row.best, row.runner_up), row.clear) << row.best << " against " << row.runner_up;
}

// The answer just beyond --max-offset, or on its last frames, is no answer:
// whatever the search found inside stands only because the edge cut the
// curve short. Never clear, and nothing beyond the edge is returned, however
// the time asked falls between frames.
TEST(Aligner, ABestAtTheEdgeOfTheSearchIsNotClear) {
  struct Row {
    const char* name;
    std::int64_t offset;  // frames at 25 fps, each 40 ms
    Rate from, to;
    std::int64_t max_offset_ms;
    bool at_edge;
  };
  const Row rows[] = {
      {"2.48 s late, 2 s searched", 62, kPal, kPal, 2000, true},
      {"2.48 s early, 2 s searched", -62, kPal, kPal, 2000, true},
      {"2.48 s late, 2.479 s searched", 62, kPal, kPal, 2479, true},
      {"2.48 s late, 2.48 s searched", 62, kPal, kPal, 2480, true},
      {"90 s late, 89 s searched", 2250, kPal, kPal, 89000, true},
      {"a rate change 5 frames beyond the edge", 2455, kPal, kFilm, 98000, true},
      {"a rate change on the edge", 2449, Rate{24, 1}, kPal, 98000, true},
      {"3 frames inside", 62, kPal, kPal, 2600, false},
      {"a rate change 3 frames inside", -2447, kPal, kFilm, 98000, false},
  };
  const std::vector<AlignLine> truth = MakeFilm(7, 400, kPal);
  const Timeline reference = MakeReference(truth, kPal, {}, 11);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<AlignLine> original = Unmap(truth, row.from, row.to, row.offset);
    for (const bool splits : {false, true}) {
      AlignOptions options = Search(splits);
      options.max_offset_ms = row.max_offset_ms;
      const std::optional<Alignment> found = Align(original, reference, options);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->clear, !row.at_edge) << found->standing << " against " << found->runner_up.standing;
      bool at_edge = false;
      for (const AlignRun& run : found->runs) {
        at_edge = at_edge || run.at_edge;
        EXPECT_LE(std::llabs(run.offset), found->max_offset);
        EXPECT_LE(std::llabs(OffsetMs(run.offset, kPal)), row.max_offset_ms);
      }
      EXPECT_EQ(at_edge, row.at_edge) << found->ratios[found->ratio].to_name << " " << found->runs[0].offset << " " << found->standing << " ru " << found->runner_up.offset << " " << found->runner_up.standing;
      if (!row.at_edge) {
        EXPECT_EQ(found->ratios[found->ratio].to, row.to);
        EXPECT_LE(WorstMiss(*found, original, truth), row.from == row.to ? 0 : 1);
      }
    }
  }
}

// A ratio that squeezes every line into a frame put them all on one cue and
// scored 1.00: no release changes speed by more than twice or half, so such
// a ratio is never tried, and a line made shorter than a frame is no evidence.
TEST(Aligner, DegenerateMappingsScoreNothing) {
  const std::vector<AlignLine> truth = MakeFilm(7, 400, kPal);
  const Timeline reference = MakeReference(truth, kPal, {}, 11);
  AlignOptions options = Search(false);
  options.ratios = {{Rate{1000, 1}, Rate{1, 1}, "1000", "1"}, {Rate{1, 1}, Rate{1000, 1}, "1", "1000"},
                    {Rate{50, 1}, Rate{24, 1}, "50", "24"}};
  const std::optional<Alignment> found = Align(Unmap(truth, kPal, kPal, 100), reference, options);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->ratios.size(), 1u);
  EXPECT_TRUE(found->clear);
  EXPECT_EQ(found->runs.front().offset, 100);

  struct Row {
    Rate from, to;
    bool change;
  };
  for (const Row& row : {Row{{1000, 1}, {1, 1}, false}, Row{{50, 1}, {24, 1}, false}, Row{{24, 1}, {50, 1}, false},
                         Row{{50, 1}, {25, 1}, true}, Row{{25, 1}, {50, 1}, true}, Row{{16, 1}, {24, 1}, true},
                         Row{{25, 1}, {kFilm}, true}})
    EXPECT_EQ(IsSpeedChange({row.from, row.to, "", ""}), row.change) << row.from.num << ":" << row.to.num;

  // Lines of one frame, and a reference of one-frame cues where halving the
  // frames puts each of them: at 1/2 they last half a frame, and count nothing.
  std::vector<AlignLine> blips;
  Timeline halves{1000, {}};
  for (std::int32_t i = 0; i < 300; ++i) {
    const std::int32_t at = 2 * (250 + i * 37 + (i * i) % 29);
    blips.push_back({i + 1, at, at + 1});
    halves.spans.push_back({at / 2 * 40, at / 2 * 40 + 40});
  }
  options.ratios = {{Rate{50, 1}, Rate{25, 1}, "50", "25"}};
  const std::optional<Alignment> squeezed = Align(blips, halves, options);
  ASSERT_TRUE(squeezed);
  EXPECT_TRUE(squeezed->ratios[squeezed->ratio].IsOne());
  EXPECT_FALSE(squeezed->clear);
}

// A long list of ratios over a wide search: most curves are not kept but
// weighed again when needed; the right ratio, last in the list, still wins.
TEST(Aligner, ManyRatiosOverAWideSearch) {
  const std::vector<AlignLine> truth = MakeFilm(7, 300, kPal);
  const Timeline reference = MakeReference(truth, kPal, {}, 11);
  const Rate target{26, 1};
  AlignOptions options = Search(false);
  options.max_offset_ms = 10000000;  // 500,001 offsets: 2 MB a curve
  options.ratios.clear();
  for (int k = 1; k <= 21; ++k) {
    if (k == 10) continue;  // 26 itself
    const Rate to{250 + k, 10};
    options.ratios.push_back({kPal, to, "25", std::to_string(to.num)});
  }
  options.ratios.push_back({kPal, target, "25", "26"});
  const std::vector<AlignLine> original = Unmap(truth, kPal, target, 4000);
  const std::optional<Alignment> found = Align(original, reference, options);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->clear);
  EXPECT_EQ(found->ratios[found->ratio].to, target);
  EXPECT_LE(WorstMiss(*found, original, truth), 1);
}

TEST(Aligner, NothingToAlign) {
  EXPECT_FALSE(Align({}, Timeline{1000, {{0, 1000}}}, Search(false)));
  EXPECT_FALSE(Align({{1, 10, 20}}, Timeline{1000, {{500, 500}}}, Search(false)));
}

}  // namespace
}  // namespace krel
