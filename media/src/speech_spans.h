// From the detector's verdict on each 10 ms window to spans of speech: short
// bursts dropped, short pauses closed, spans whose windows scored too low
// for speech on the whole dropped, and each run's ends moved to where its
// sound rises out of the floor before it and falls back. Standard C++, fed
// as the sound streams.
#pragma once

#include <cstdint>
#include <vector>

#include "krel/timeline.h"

namespace krel::media {

// In windows of 10 ms.
struct Smoothing {
  std::int64_t min_run = 1;   // runs of speech windows shorter than this are dropped first
  std::int64_t max_gap = 0;   // then pauses of at most this many windows are closed
  std::int64_t min_span = 1;  // and spans shorter than this are dropped
  double min_score = -1e300;       // a window scored below this is no speech
  double min_mean_score = -1e300;  // nor is a span whose speech windows' mean score is below this
};

// Where a run of speech windows is moved to the rise and fall of its sound,
// in windows and dB. Levels are of 30 ms (three windows) where they find the
// run's loudest, single windows where they find its ends.
struct Onsets {
  double margin_db = 0;            // the rise above the floor that counts as sound; 0 moves nothing
  double depth_db = 20;            // and the depth below the run's loudest that still does
  std::int64_t floor_reach = 100;  // the floor is the quietest 30 ms of this many windows before the run, or after it
  std::int64_t peak_reach = 100;   // the run's loudest is that of its first (last) this many windows
  std::int64_t back = 30;          // how far before the first loud window a start may lie
  std::int64_t after_end = 30;     // how far after the last loud window an end may lie
};

class SpanBuilder {
 public:
  explicit SpanBuilder(Smoothing smoothing, Onsets onsets = {}) : smoothing_(smoothing), onsets_(onsets) {}

  // The level of the next window whose sound has come, in dB. Levels may
  // run ahead of the verdicts by a look-ahead, which an end may move into.
  void Level(float level_db) { levels_[static_cast<std::size_t>(levels_written_++ % kLevels)] = level_db; }
  // The verdict on the next window, with its score.
  void Add(bool speech, double score = 0) {
    if (speech && score >= smoothing_.min_score) {
      if (run_length_++ == 0) run_start_ = window_;
      run_score_ += score;
    } else if (run_length_ != 0) {
      EndRun();
    }
    ++window_;
  }
  // count windows that hold no speech (sound that was lost), levels and verdicts.
  void Skip(std::int64_t count);
  std::int64_t windows() const noexcept { return window_; }

  // The spans, in windows from the first one, in order and apart.
  std::vector<Span> Finish();

 private:
  // The levels of the last kLevels windows: 80 s, 32 KiB.
  static constexpr std::int64_t kLevels = 8192;

  void EndRun();
  void Close();
  Span Refine(Span run) const;

  Smoothing smoothing_;
  Onsets onsets_;
  std::vector<float> levels_ = std::vector<float>(kLevels, 0.0f);
  std::int64_t levels_written_ = 0;
  std::int64_t window_ = 0;
  std::int64_t run_start_ = 0;
  std::int64_t run_length_ = 0;
  double run_score_ = 0;
  bool open_ = false;  // whether span_ is a span being grown
  Span span_;
  double span_score_ = 0;          // the sum of its speech windows' scores
  std::int64_t span_windows_ = 0;  // and their number
  std::vector<Span> spans_;
};

}  // namespace krel::media
