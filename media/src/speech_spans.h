// From the detector's verdict on each 10 ms window to spans of speech: short
// bursts dropped, short pauses closed. Standard C++, fed as the sound streams.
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
};

class SpanBuilder {
 public:
  explicit SpanBuilder(Smoothing smoothing) : smoothing_(smoothing) {}

  // The verdict on the next window.
  void Add(bool speech) {
    if (speech) {
      if (run_length_++ == 0) run_start_ = window_;
    } else if (run_length_ != 0) {
      EndRun();
    }
    ++window_;
  }
  // count windows that hold no speech (sound that was lost).
  void Skip(std::int64_t count);
  std::int64_t windows() const noexcept { return window_; }

  // The spans, in windows from the first one, in order and apart.
  std::vector<Span> Finish();

 private:
  void EndRun();

  Smoothing smoothing_;
  std::int64_t window_ = 0;
  std::int64_t run_start_ = 0;
  std::int64_t run_length_ = 0;
  bool open_ = false;  // whether span_ is a span being grown
  Span span_;
  std::vector<Span> spans_;
};

}  // namespace krel::media
