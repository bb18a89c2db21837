// Reads a film's speech as the aligner will, for bench/media-run to time as
// a whole process beside FFmpeg's own decoding of the same track.
//
//   krel-read-speech FILM [--audio-track N] [--one-thread]
//
// Prints what was found in one line; --one-thread decodes and detects on one
// thread, to show what the second one brings.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "krel/media/speech.h"
#include "speech_finder.h"

int main(int argc, char** argv) {
  using namespace krel::media;
  if (argc < 2) {
    std::fprintf(stderr, "usage: krel-read-speech FILM [--audio-track N] [--one-thread]\n");
    return 64;
  }
  SpeechOptions options;
  FinderSettings settings = DefaultFinderSettings();
  for (int i = 2; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--audio-track" && i + 1 < argc) {
      options.audio_track = std::atoi(argv[++i]);
    } else if (option == "--one-thread") {
      settings.two_threads = false;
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
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "krel-read-speech: %s\n", failure.what());
    return 1;
  }
  return 0;
}
