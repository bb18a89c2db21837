// Speech dips between syllables: around a window judged as speech, enough of
// the half second before it and of the half second after it must lie well
// below the loudest part of that second. Held music notes, hum and steady
// noise do not dip, though the voice detector often takes them for voices.
#pragma once

#include <cstdint>
#include <vector>

namespace krel::media {

struct Dips {
  int reach = 50;         // windows on either side looked at
  double depth_db = 15;   // how far below the loudest window a dip lies
  double fraction = 0.2;  // of the windows looked at that must dip; 0 lets every verdict through
};

class DipGate {
 public:
  explicit DipGate(Dips dips);

  // The next window's level (dB) and verdict. Once `reach` windows have come
  // after a window, its gated verdict comes out: true is returned with it in
  // *speech.
  bool Push(float level_db, bool verdict, bool* speech);
  // At the end: the verdicts still held, one a call; false when none is left.
  bool Drain(bool* speech);

 private:
  bool Decide(std::int64_t window) const;

  Dips dips_;
  std::vector<float> levels_;   // a ring of 2 * reach + 1 windows
  std::vector<char> verdicts_;
  std::int64_t pushed_ = 0;     // windows pushed
  std::int64_t decided_ = 0;    // windows whose verdict came out
};

// A window's level in dB: 10 log10 of its mean square, plus one so that
// silence is 0 dB.
float LevelDb(const std::int16_t* samples, int count);

}  // namespace krel::media
