// Two marks of speech that music and noises lack, asked around every window
// the voice detector takes for speech, which it often does for them.
//  - Speech dips between syllables: enough of the half second before the
//    window lies well below the loudest part of that half second, and so
//    does enough of the half second after it. Held notes, hum and steady
//    noise do not dip.
//  - Speech has weight above 1 kHz (the formants and the consonants):
//    engines, rumble, thuds and footsteps have next to none.
#pragma once

#include <cstdint>
#include <vector>

namespace krel::media {

struct Gate {
  int reach = 50;           // windows on either side looked at
  double depth_db = 10;     // how far below the loudest window of its side a dip lies
  double fraction = 0.15;   // of each side's windows that must dip; 0 asks for no dips
  // The energy of the sound's first difference over the sound's energy,
  // over the whole reach: the spectrum weighted by 2 - 2 cos(2 pi f / 16 kHz),
  // 0.01 at 250 Hz, 0.04 at 500 Hz, 0.15 at 1 kHz.
  double min_brightness = 0.02;
};

// What the gate needs of a window.
struct WindowMeasure {
  float level_db = 0;         // 10 log10(mean square + 1): silence is 0 dB
  double energy = 0;            // sum of squares
  double difference_energy = 0;  // sum of squares of the differences of neighbouring samples
};
WindowMeasure Measure(const std::int16_t* samples, int count);

class SpeechGate {
 public:
  explicit SpeechGate(Gate gate);

  // The next window's measure and verdict. Once `reach` windows have come
  // after a window, its gated verdict comes out: true is returned with it in
  // *speech.
  bool Push(const WindowMeasure& measure, bool verdict, bool* speech);
  // At the end: the verdicts still held, one a call; false when none is left.
  bool Drain(bool* speech);

 private:
  bool Decide(std::int64_t window) const;

  Gate gate_;
  std::vector<WindowMeasure> measures_;  // a ring of 2 * reach + 1 windows
  std::vector<char> verdicts_;
  std::int64_t pushed_ = 0;   // windows pushed
  std::int64_t decided_ = 0;  // windows whose verdict came out
};

}  // namespace krel::media
