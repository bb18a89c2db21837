// The parts of the speech finder that need no film: the smoothing of
// verdicts into spans, the gate, the cutting into windows, the rate's snap.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sound_decoder.h"
#include "speech_gate.h"
#include "speech_spans.h"
#include "video_rate.h"
#include "windows.h"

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
