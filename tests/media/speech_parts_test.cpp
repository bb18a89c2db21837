// The parts of the speech finder that need no film: the smoothing of
// verdicts into spans and the placing of their ends, the gate, the measures
// of a window's spectrum, the cutting into windows, the rate's snap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sound_decoder.h"
#include "speech_features.h"
#include "speech_gate.h"
#include "speech_spans.h"
#include "video_rate.h"
#include "window_cutter.h"

namespace krel::media {
namespace {

// Verdicts as text, one character a window: '#' speech, '.' none, and a
// digit d for d lost windows.
std::vector<Span> Smooth(const std::string& verdicts, Smoothing smoothing) {
  SpanBuilder builder(smoothing);
  for (char c : verdicts) {
    if (c >= '0' && c <= '9')
      builder.Skip(c - '0');
    else
      builder.Add(c == '#');
  }
  return builder.Finish();
}

struct SmoothingCase {
  const char* name;
  const char* verdicts;
  std::vector<Span> spans;
};

class Smoothed : public ::testing::TestWithParam<SmoothingCase> {};

// Runs under 2 windows go first, pauses up to 3 are closed, spans under 4 go.
TEST_P(Smoothed, Spans) {
  EXPECT_EQ(Smooth(GetParam().verdicts, {2, 3, 4}), GetParam().spans) << GetParam().verdicts;
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, Smoothed,
    ::testing::Values(SmoothingCase{"nothing", "........", {}},
                      SmoothingCase{"one_span", "..####..", {{2, 6}}},
                      SmoothingCase{"at_both_ends", "####", {{0, 4}}},
                      SmoothingCase{"short_burst_dropped", "..###...", {}},
                      SmoothingCase{"pause_closed", "##...##", {{0, 7}}},
                      SmoothingCase{"pause_too_long", "####....####", {{0, 4}, {8, 12}}},
                      SmoothingCase{"flicker_is_no_speech", "#.#.#.#.#.#.#", {}},
                      SmoothingCase{"single_windows_do_not_bridge", "####..#..####", {{0, 4}, {9, 13}}},
                      SmoothingCase{"lost_windows_keep_the_clock", "##9##", {}},
                      SmoothingCase{"after_a_loss", "..9####", {{11, 15}}},
                      SmoothingCase{"a_loss_is_a_pause", "###2###", {{0, 8}}}),
    [](const ::testing::TestParamInfo<SmoothingCase>& row) { return std::string(row.param.name); });

// The gate's verdicts on made-up windows, each with the detector saying speech.
std::vector<bool> GateAll(const std::vector<WindowMeasure>& windows, Gate gate) {
  SpeechGate speech_gate(gate);
  std::vector<bool> out;
  bool speech = false;
  for (const WindowMeasure& window : windows)
    if (speech_gate.Push(window, true, &speech)) out.push_back(speech);
  while (speech_gate.Drain(&speech)) out.push_back(speech);
  return out;
}

WindowMeasure Window(float level_db, double brightness) {
  WindowMeasure window;
  window.level_db = level_db;
  window.energy = 160 * std::pow(10.0, level_db / 10);
  window.difference_energy = window.energy * brightness;
  return window;
}

// Syllables of 150 ms with 80 ms pauses 30 dB down, or a held tone. The
// sound starts and ends with them: beyond its ends the gate hears silence.
std::vector<WindowMeasure> Syllables(int windows, double brightness) {
  std::vector<WindowMeasure> out;
  for (int w = 0; w < windows; ++w) out.push_back(Window(w % 23 < 15 ? 70.0f : 40.0f, brightness));
  return out;
}
std::vector<WindowMeasure> Held(std::size_t windows, double brightness, float level_db = 65) {
  return std::vector<WindowMeasure>(windows, Window(level_db, brightness));
}

std::size_t Count(const std::vector<bool>& verdicts, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t w = from; w < to; ++w) n += verdicts[w];
  return n;
}

// The dips and the weight above 1 kHz alone, without the score.
Gate DipsAndBrightness(double fraction, double min_brightness) {
  Gate gate;
  gate.reach = 50;
  gate.depth_db = 10;
  gate.fraction = fraction;
  gate.min_brightness = min_brightness;
  return gate;
}
const Gate kGate = DipsAndBrightness(0.15, 0.02);

TEST(SpeechGate, SyllablesPass) {
  std::vector<bool> verdicts = GateAll(Syllables(300, 0.1), kGate);
  ASSERT_EQ(verdicts.size(), 300u);
  EXPECT_EQ(Count(verdicts, 0, 300), 300u);
}

TEST(SpeechGate, HeldTonesDoNot) {
  std::vector<bool> verdicts = GateAll(Held(300, 0.1), kGate);
  EXPECT_EQ(Count(verdicts, 0, 300), 0u);
}

TEST(SpeechGate, RumbleThatDipsDoesNot) {
  std::vector<bool> verdicts = GateAll(Syllables(300, 0.005), kGate);
  EXPECT_EQ(Count(verdicts, 0, 300), 0u);
}

// Music right after a voice, 15 dB below it, and before another: the voices
// pass (but for the last pause before the music), the music does not.
TEST(SpeechGate, MusicBetweenVoices) {
  std::vector<WindowMeasure> windows = Syllables(184, 0.1);  // ends with a pause: 184 = 8 * 23
  std::vector<WindowMeasure> music = Held(200, 0.1, 55);
  windows.insert(windows.end(), music.begin(), music.end());
  std::vector<WindowMeasure> more = Syllables(184, 0.1);
  windows.insert(windows.end(), more.begin(), more.end());
  std::vector<bool> verdicts = GateAll(windows, kGate);
  EXPECT_GE(Count(verdicts, 0, 184), 176u);
  EXPECT_LE(Count(verdicts, 184, 384), 2u);
  EXPECT_EQ(Count(verdicts, 384, 568), 184u);
}

TEST(SpeechGate, OffLetsTheVerdictsThrough) {
  std::vector<bool> verdicts = GateAll(Held(120, 0.0), DipsAndBrightness(0, 0));
  EXPECT_EQ(Count(verdicts, 0, 120), 120u);
}

TEST(SpeechGate, MeasureOfAWindow) {
  std::vector<std::int16_t> silence(160, 0);
  EXPECT_EQ(Measure(silence.data(), 160).level_db, 0.0f);
  std::vector<std::int16_t> square(160);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = i % 2 ? 1000 : -1000;
  WindowMeasure loud = Measure(square.data(), 160);
  EXPECT_NEAR(loud.level_db, 60.0, 0.01);
  EXPECT_NEAR(loud.difference_energy / loud.energy, 4.0 * 159 / 160, 1e-9);  // all at the highest frequency
}

// Made-up sound, one second at 16 kHz: f(t) in seconds gives each sample.
template <class Wave>
std::vector<std::int16_t> Sound(double seconds, Wave wave) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kDetectorRate));
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(wave(static_cast<double>(i) / kDetectorRate), -32000.0, 32000.0)));
  return out;
}

// A voice-like tone: ten harmonics of a pitch that may glide, weaker upwards.
std::vector<std::int16_t> Harmonics(double from_hz, double to_hz) {
  double phase = 0, last = 0;
  return Sound(1.0, [&, from_hz, to_hz](double t) {
    phase += 2 * 3.14159265358979 * (from_hz + (to_hz - from_hz) * t) * (t - last);
    last = t;
    double sum = 0;
    for (int h = 1; h <= 10; ++h) sum += std::sin(h * phase) / h;
    return 6000 * sum;
  });
}

// Noise from a fixed generator: white, or summed up into a rumble that
// falls 6 dB an octave (brown), whose slope alone looks periodic to a plain
// autocorrelation.
std::vector<std::int16_t> Noise(bool brown) {
  std::uint32_t state = 12345;
  double sum = 0;
  return Sound(1.0, [&, brown](double) {
    state = state * 1664525u + 1013904223u;
    const double white = static_cast<double>(state >> 8) / (1 << 24) - 0.5;
    sum = 0.995 * sum + white;
    return brown ? 600 * sum : 8000 * white;
  });
}

struct Heard {
  float voicing = 0, pitch_hz = 0, flatness = 0, stability = 0;
};

// The mean measures of the second half of the sound (the analyser's history filled).
Heard Hear(const std::vector<std::int16_t>& sound) {
  SpectrumAnalyser analyser;
  Heard heard;
  const std::size_t windows = sound.size() / kWindowSamples;
  float counted = 0;
  for (std::size_t w = 0; w < windows; ++w) {
    WindowFeatures features = analyser.Analyse(sound.data() + w * kWindowSamples);
    if (w < windows / 2) continue;
    heard.voicing += features.voicing, heard.pitch_hz += features.pitch_hz, heard.flatness += features.flatness;
    heard.stability += features.stability, counted += 1;
  }
  heard.voicing /= counted, heard.pitch_hz /= counted, heard.flatness /= counted, heard.stability /= counted;
  return heard;
}

TEST(SpectrumAnalyser, AVoiceHasAPitchAndNoiseHasNone) {
  const Heard low = Hear(Harmonics(150, 150)), high = Hear(Harmonics(250, 250));
  // Three periods in the 20 ms frame: clear, if less so than a higher voice.
  EXPECT_GT(low.voicing, 0.5f);
  EXPECT_NEAR(low.pitch_hz, 150, 15);
  EXPECT_GT(high.voicing, 0.9f);
  EXPECT_NEAR(high.pitch_hz, 250, 10);
  EXPECT_LT(low.flatness, 0.2f);
  for (bool brown : {false, true}) {
    SCOPED_TRACE(brown ? "brown noise" : "white noise");
    const Heard noise = Hear(Noise(brown));
    EXPECT_LT(noise.voicing, 0.5f);
    EXPECT_LT(noise.stability, 0.3f);
  }
  EXPECT_GT(Hear(Noise(false)).flatness, 0.4f);
}

// A held note keeps its spectrum from one 50 ms to the next; a pitch that
// glides an octave in the second, as a voice's does, moves its harmonics.
TEST(SpectrumAnalyser, HeldNotesHoldTheirSpectrum) {
  const Heard held = Hear(Harmonics(200, 200)), gliding = Hear(Harmonics(150, 300));
  EXPECT_GT(held.stability, 0.8f);
  EXPECT_LT(gliding.stability, held.stability - 0.3f);
  EXPECT_GT(gliding.voicing, 0.8f);
}

TEST(SpectrumAnalyser, SilenceMeasuresNothing) {
  SpectrumAnalyser analyser;
  std::vector<std::int16_t> silence(kWindowSamples, 0);
  WindowFeatures features = analyser.Analyse(silence.data());
  EXPECT_EQ(features.level_db, 0.0f);
  EXPECT_EQ(features.voicing, 0.0f);
}

// Levels a window each (dB) and the verdicts that come a look-ahead after
// them, as the speech finder feeds its spans: where the placed ends land.
struct PlacingCase {
  const char* name;
  std::vector<std::pair<int, float>> levels;  // runs of (windows, level)
  int speech_from, speech_to;                 // the verdicts' run
  Span placed;
};

std::vector<Span> Place(const PlacingCase& c, Smoothing smoothing, Onsets onsets) {
  std::vector<float> levels;
  for (auto [count, level] : c.levels) levels.insert(levels.end(), static_cast<std::size_t>(count), level);
  SpanBuilder builder(smoothing, onsets);
  constexpr int kAhead = 50;
  const auto n = static_cast<int>(levels.size());
  for (int w = 0; w < n + kAhead; ++w) {
    if (w < n) builder.Level(levels[static_cast<std::size_t>(w)]);
    const int decided = w - kAhead;
    if (decided >= 0 && decided < n) builder.Add(decided >= c.speech_from && decided < c.speech_to, 2.0);
  }
  return builder.Finish();
}

class Placed : public ::testing::TestWithParam<PlacingCase> {};

// A floor of 40 dB, a voice at 70 dB.
TEST_P(Placed, EndsWhereTheSoundRisesAndFalls) {
  const Onsets onsets{.margin_db = 3, .depth_db = 30, .floor_reach = 100, .peak_reach = 100, .back = 30, .after_end = 50};
  EXPECT_EQ(Place(GetParam(), {1, 30, 20, -1e300, -1e300}, onsets), std::vector<Span>{GetParam().placed});
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Placed,
    ::testing::Values(
        PlacingCase{"in_place", {{150, 40}, {100, 70}, {150, 40}}, 150, 250, {150, 250}},
        PlacingCase{"begun_early_in_the_quiet", {{150, 40}, {100, 70}, {150, 40}}, 120, 250, {150, 250}},
        PlacingCase{"begun_late_on_a_soft_start", {{150, 40}, {10, 50}, {90, 70}, {150, 40}}, 175, 250, {150, 250}},
        PlacingCase{"ended_early", {{150, 40}, {100, 70}, {150, 40}}, 150, 220, {150, 250}},
        PlacingCase{"begun_in_music_before_a_pause", {{100, 40}, {50, 62}, {30, 40}, {100, 72}, {100, 40}}, 110, 280, {180, 280}},
        PlacingCase{"music_under_the_voice", {{100, 40}, {100, 48}, {100, 72}, {100, 48}}, 170, 310, {200, 300}}),
    [](const ::testing::TestParamInfo<PlacingCase>& row) { return std::string(row.param.name); });

TEST(SpanBuilder, ScoresDecideWindowsAndSpans) {
  // Windows scored below the least score are no speech; a span whose
  // windows score too low on the whole is dropped.
  Smoothing smoothing{1, 3, 4, 0.0, 1.0};
  SpanBuilder builder(smoothing);
  for (double score : {2.0, 2.0, -1.0, 2.0, 2.0, 2.0}) builder.Add(true, score);  // one span, its pause closed
  for (int i = 0; i < 10; ++i) builder.Add(false);
  for (double score : {0.5, 0.5, 0.5, 0.5, 0.5}) builder.Add(true, score);  // mean 0.5: dropped
  EXPECT_EQ(builder.Finish(), (std::vector<Span>{{0, 6}}));
}

// Samples numbered from 1 in blocks of one size, with lost samples between:
// every size gives the same windows.
struct Recorded {
  std::vector<std::int16_t> firsts;  // each window's first sample
  std::vector<std::int16_t> lasts;
  std::int64_t lost = 0;
  void Window(const std::int16_t* samples) {
    firsts.push_back(samples[0]);
    lasts.push_back(samples[kWindowSamples - 1]);
  }
  void Lost(std::int64_t count) { lost += count; }
};

Recorded Cut(std::size_t block_size) {
  Recorded recorded;
  WindowCutter<Recorded> cutter(recorded);
  // 1000 samples, 500 lost, 1000 more, 7 lost, 300 more.
  const std::vector<std::pair<std::int64_t, int>> parts{{0, 1000}, {500, 1000}, {7, 300}};
  std::int16_t next = 1;
  for (auto [lost, count] : parts) {
    SoundBlock block;
    block.lost_before = lost;
    block.samples.reserve(block_size);
    for (int i = 0; i < count; ++i) {
      block.samples.push_back(next++);
      if (block.samples.size() == block_size || i == count - 1) {
        cutter.Take(block);
        block.samples.clear();
        block.lost_before = 0;
      }
    }
  }
  return recorded;
}

TEST(WindowCutter, SameWindowsWhateverTheBlocks) {
  Recorded one = Cut(1);
  // 2807 samples make 17 windows and 87 left over; 500 lost fill 120 samples
  // of the seventh window, then 2 whole windows, then 60 of the next.
  EXPECT_EQ(one.firsts.size() + static_cast<std::size_t>(one.lost), 17u);
  EXPECT_EQ(one.lost, 2);
  EXPECT_EQ(one.firsts[6], 961);  // 40 samples after the first 960, then silence
  EXPECT_EQ(one.lasts[6], 0);
  EXPECT_EQ(one.firsts[7], 0);     // 60 lost samples first
  EXPECT_EQ(one.lasts[7], 1100);
  for (std::size_t size : {7u, 159u, 160u, 161u, 4096u}) {
    SCOPED_TRACE(size);
    Recorded other = Cut(size);
    EXPECT_EQ(other.firsts, one.firsts);
    EXPECT_EQ(other.lasts, one.lasts);
    EXPECT_EQ(other.lost, one.lost);
  }
}

struct RateCase {
  std::int64_t num, den;
  std::optional<Rate> rate;
};

class Snapped : public ::testing::TestWithParam<RateCase> {};

TEST_P(Snapped, Rate) {
  EXPECT_EQ(SnapRate(GetParam().num, GetParam().den), GetParam().rate) << GetParam().num << "/" << GetParam().den;
}

INSTANTIATE_TEST_SUITE_P(
    Guesses, Snapped,
    ::testing::Values(RateCase{24000, 1001, Rate{24000, 1001}}, RateCase{2997, 125, Rate{24000, 1001}},
                      RateCase{23976, 1000, Rate{24000, 1001}}, RateCase{50, 2, Rate{25, 1}},
                      RateCase{30000, 1001, Rate{30000, 1001}}, RateCase{2997, 100, Rate{30000, 1001}},
                      RateCase{60000, 1001, Rate{60000, 1001}}, RateCase{24, 1, Rate{24, 1}},
                      RateCase{30, 1, Rate{30, 1}}, RateCase{50, 1, Rate{50, 1}}, RateCase{60, 1, Rate{60, 1}},
                      RateCase{250025, 10000, Rate{25, 1}},      // within 0.01 %
                      RateCase{250030, 10000, Rate{25003, 1000}},  // beyond it
                      RateCase{23970, 1000, Rate{2397, 100}}, RateCase{15, 1, Rate{15, 1}},
                      RateCase{1000, 1, Rate{1000, 1}}, RateCase{1001, 1, std::nullopt},
                      RateCase{0, 1, std::nullopt}, RateCase{-25, 1, std::nullopt}, RateCase{25, 0, std::nullopt},
                      RateCase{2147483659, 100000000, std::nullopt}));  // 2^31 + 11 stays

}  // namespace
}  // namespace krel::media
