// Reads a film's speech as the aligner will, for bench/media-run to time as
// a whole process beside FFmpeg's own decoding of the same track.
//
//   krel-read-speech FILM [--audio-track N] [--one-thread] [--spans]
//
// Prints what was found in one line; --one-thread decodes and detects on one
// thread, to show what the second one brings; --spans then prints the speech
// found, "START_MS END_MS" a line in the video's time, for bench/align-corpus
// to hold against a film's truth.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "krel/media/speech.h"
#include "speech_finder.h"

int main(int argc, char** argv) {
  using namespace krel::media;
  if (argc < 2) {
    std::fprintf(stderr, "usage: krel-read-speech FILM [--audio-track N] [--one-thread] [--spans]\n");
    return 64;
  }
  SpeechOptions options;
  FinderSettings settings = DefaultFinderSettings();
  bool spans = false;
  for (int i = 2; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--audio-track" && i + 1 < argc) {
      options.audio_track = std::atoi(argv[++i]);
    } else if (option == "--one-thread") {
      settings.two_threads = false;
    } else if (option == "--spans") {
      spans = true;
    } else {
      std::fprintf(stderr, "krel-read-speech: unknown option %s\n", argv[i]);
      return 64;
    }
  }
  try {
    Speech speech = FindSpeech(argv[1], options, settings);
    std::printf("track %d, rate %s, sound starts at %lld ms, %lld ms decoded, %lld ms lost, %zu spans, %.1f %% speech\n",
                speech.audio_track, speech.video_rate ? krel::RateText(*speech.video_rate).c_str() : "none",
                static_cast<long long>(speech.audio_start_ticks) * 10, static_cast<long long>(speech.decoded_ms),
                static_cast<long long>(speech.skipped_ms), speech.speech.spans.size(), 100 * speech.speech_fraction);
    if (spans) {
      const std::int64_t ticks = speech.speech.ticks_per_second;
      for (const krel::Span& span : speech.speech.spans) {
        std::printf("%lld %lld\n", static_cast<long long>(span.start * 1000 / ticks),
                    static_cast<long long>(span.end * 1000 / ticks));
      }
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "krel-read-speech: %s\n", failure.what());
    return 1;
  }
  return 0;
}
