// Reading a film's speech: decoding on one thread, the detector on the
// other, and the smoothing of its verdicts into spans.
#include <algorithm>
#include <thread>

#include "block_queue.h"
#include "krel/media/speech.h"
#include "krel/messages.h"
#include "media_file.h"
#include "sound_decoder.h"
#include "speech_finder.h"
#include "speech_judge.h"
#include "window_cutter.h"

namespace krel::media {

namespace {

// 256 ms a block; 16 blocks keep either thread busy while the other waits
// for the disk or the scheduler, in 128 KiB.
constexpr std::size_t kBlockSamples = 4096;
constexpr std::size_t kBlocks = 16;

class ProgressReport {
 public:
  explicit ProgressReport(const std::function<void(int)>& report) : report_(report) {}
  void operator()(int percent) {
    if (!report_ || percent <= last_) return;
    last_ = percent;
    report_(percent);
  }

 private:
  const std::function<void(int)>& report_;
  int last_ = -1;
};

void DetectOnOneThread(SoundDecoder& decoder, WindowCutter<Judge>& judge, ProgressReport& progress) {
  SoundBlock block;
  block.samples.reserve(kBlockSamples);
  while (decoder.Next(block)) {
    judge.Take(block);
    progress(block.percent);
  }
}

void DetectOnTwoThreads(SoundDecoder& decoder, WindowCutter<Judge>& judge, ProgressReport& progress) {
  BlockQueue queue(kBlocks, kBlockSamples);
  std::thread decoding([&] {
    try {
      while (SoundBlock* block = queue.TakeEmpty()) {
        if (!decoder.Next(*block)) break;
        queue.PutFull(block);
      }
      queue.Finish(nullptr);
    } catch (...) {
      queue.Finish(std::current_exception());
    }
  });
  // Whatever leaves this function, the decoding thread is stopped first.
  struct Joiner {
    BlockQueue& queue;
    std::thread& thread;
    ~Joiner() {
      queue.Cancel();
      thread.join();
    }
  } joiner{queue, decoding};
  while (SoundBlock* block = queue.TakeFull()) {
    judge.Take(*block);
    progress(block->percent);
    queue.PutEmpty(block);
  }
}

}  // namespace

// Measured with krel-speech-thresholds (README, "Media") on mixes of
// espeak-ng voices and recorded Spanish prompts over hyperrogue's music,
// coloured noise at 10 and 0 dB, reverberation and telephone band, on every
// hyperrogue piece alone and on four make_film.sh films: the model is the one
// --fit gave there. A window counts at a score of -1 and a span at a mean of
// 1 (there nine tenths of the speech under pink and brown noise at 10 dB
// were found, and 3 % of the music alone taken); no dips are asked (at 10 dB
// SNR they lost a fifth of the speech, at 0 dB all of it); runs under 100 ms
// go (music just before a voice joined its span); a run's start is placed at
// the rise 3 dB over what lies just before the voice and within 30 dB of its
// loudest, which put the median start within 2-5 ms of the sentence's in
// clean, reverberant, telephone and 10 dB brown sound.
FinderSettings DefaultFinderSettings() {
  FinderSettings settings;
  settings.likelihood = Likelihood::kVeryLow;
  settings.gate.reach = 50;
  settings.gate.fraction = 0;
  settings.gate.min_brightness = 0.02;
  settings.gate.scored = true;
  settings.gate.model = {5.1100, {0.2630, -11.2500, -2.2345, 4.6862, -10.2348, 0.9107, 0.0268, 1.3966, 0.0243}};
  settings.smoothing = {10, 30, 20, -1, 1.0};
  settings.onsets = {3, 30, 100, 100, 30, 50};
  return settings;
}

Speech FindSpeech(const std::string& path, const SpeechOptions& options, const FinderSettings& settings) {
  MediaFile file(path);
  Speech speech;
  speech.audio_track = file.ChooseTrack(options.audio_track);
  speech.video_rate = file.VideoRate();
  SoundDecoder decoder(file, speech.audio_track);
  Judge judge(settings);
  WindowCutter<Judge> windows(judge);
  ProgressReport progress(options.progress);
  progress(0);
  if (settings.two_threads)
    DetectOnTwoThreads(decoder, windows, progress);
  else
    DetectOnOneThread(decoder, windows, progress);
  if (decoder.decoded_samples() == 0) {
    if (decoder.first_error() != 0) throw MediaError(AudioUndecodableMessage(path, av::ErrorText(decoder.first_error())));
    throw MediaError(NoSoundMessage(path));
  }
  progress(100);

  speech.audio_start_ticks = decoder.start_ticks();
  speech.speech.spans = judge.Finish();
  std::int64_t spoken = 0;
  for (Span& span : speech.speech.spans) {
    spoken += span.end - span.start;
    span.start += speech.audio_start_ticks;
    span.end += speech.audio_start_ticks;
  }
  constexpr std::int64_t kSamplesPerMs = kDetectorRate / 1000;
  speech.decoded_ms = decoder.decoded_samples() / kSamplesPerMs;
  speech.skipped_ms = decoder.lost_samples() / kSamplesPerMs;
  speech.speech_fraction = static_cast<double>(spoken) * 10 / static_cast<double>(std::max<std::int64_t>(speech.decoded_ms, 1));
  return speech;
}

Speech ReadSpeech(const std::string& path, const SpeechOptions& options) {
  return FindSpeech(path, options, DefaultFinderSettings());
}

bool IsMedia(const std::string& path) {
  try {
    MediaFile file(path);
    return !file.audio().empty() || file.video() >= 0;
  } catch (const MediaError&) {
    return false;
  }
}

}  // namespace krel::media
