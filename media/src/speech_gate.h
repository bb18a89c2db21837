// What tells speech from music and noise, asked around every window the
// voice detector takes for speech, which it often does for them.
//  - Speech dips between syllables: enough of the half second before the
//    window lies well below the loudest part of that half second, and so
//    does enough of the half second after it. Held notes, hum and steady
//    noise do not dip.
//  - Speech has weight above 1 kHz (the formants and the consonants):
//    engines, rumble, thuds and footsteps have next to none.
//  - A score over the second around the window: a voice's level swings at
//    the rate of syllables, its spectrum moves (music holds its notes'
//    peaks), it is neither flat as noise nor as steady as a chord, and the
//    detector takes most of that second for speech. A linear model of those
//    measures, fitted on measured films (bench/speech_thresholds.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "speech_features.h"

namespace krel::media {

// The measures of the second around a window that the score weighs.
enum Cue : std::size_t {
  kLevelSwing,      // standard deviation of the voices' band level, dB
  kFlatness,        // mean spectral flatness
  kFlux,            // mean spectral flux, dB
  kSyllableRate,    // share of the level's variance at 3-6 Hz
  kHeldSpectrum,    // share of windows whose spectrum stands as it stood 50 ms before
  kDetected,        // share of windows the detector takes for speech
  kVoiced,          // log(0.02 + the share of windows with a clear pitch)
  kBrightness,      // energy of the first difference over the energy
  kProminence,      // the window's own level (over 30 ms) above the quietest tenth of the second, dB
  kCues
};

struct Model {
  double bias = 0;
  std::array<double, kCues> weights{};
};

struct Gate {
  int reach = 50;           // windows on either side looked at
  double depth_db = 10;     // how far below the loudest window of its side a dip lies
  double fraction = 0.15;   // of each side's windows that must dip; 0 asks for no dips
  // The energy of the sound's first difference over the sound's energy,
  // over the whole reach: the spectrum weighted by 2 - 2 cos(2 pi f / 16 kHz),
  // 0.01 at 250 Hz, 0.04 at 500 Hz, 0.15 at 1 kHz.
  double min_brightness = 0.02;
  // Whether each window the detector takes for speech gets the model's
  // score; the spans' smoothing then weighs it.
  bool scored = false;
  Model model;
};

// What the gate needs of a window: SpectrumAnalyser's features.
using WindowMeasure = WindowFeatures;
// The level and the energies alone, as the dips and the weight above 1 kHz need.
WindowMeasure Measure(const std::int16_t* samples, int count);

// The cues of the count windows around the one at centre.
std::array<double, kCues> Cues(const WindowMeasure* windows, const char* verdicts, int count, int centre);
double Score(const Model& model, const std::array<double, kCues>& cues);

struct GateVerdict {
  bool speech = false;
  float score = 0;  // the model's score, where the detector took the window for speech
};

class SpeechGate {
 public:
  explicit SpeechGate(Gate gate);

  // The next window's measure and verdict. Once `reach` windows have come
  // after a window, its gated verdict comes out: true is returned with it in
  // *speech.
  bool Push(const WindowMeasure& measure, bool verdict, GateVerdict* speech);
  bool Push(const WindowMeasure& measure, bool verdict, bool* speech);
  // At the end: the verdicts still held, one a call; false when none is left.
  bool Drain(GateVerdict* speech);
  bool Drain(bool* speech);

 private:
  GateVerdict Decide(std::int64_t window);

  Gate gate_;
  std::int64_t size_;                    // 2 * reach + 1 windows
  std::vector<WindowMeasure> measures_;  // a ring of size_ windows, held twice over
  std::vector<char> verdicts_;
  std::int64_t pushed_ = 0;   // windows pushed
  std::int64_t decided_ = 0;  // windows whose verdict came out
};

}  // namespace krel::media
