// Reading a reference for Align: the core's reference readers, and the
// media library's speech where it is built in.
#include "AlignReference.h"

#include <atomic>

#include "krel/file_kind.h"
#include "krel/messages.h"
#include "krel/paths.h"
#include "krel/subtitle_cues.h"
#ifdef KREL_HAVE_MEDIA
#include "krel/media/speech.h"
#endif

namespace krel::timing {
namespace {

bool AskMediaLibrary(const std::string& path) {
#ifdef KREL_HAVE_MEDIA
  return media::IsMedia(path);
#else
  (void)path;
  return false;
#endif
}

std::atomic<MediaProbe> media_probe{&AskMediaLibrary};

}  // namespace

AlignReference ReadAlignReference(const std::string& path, std::optional<Rate> frame_rate, JobControl& control) {
  AlignReference reference;
  const std::string name(FileNamePart(path));
  // Told as krel-cli align tells it: the subtitle readers first, and the
  // media library only for a file, not a stream, that none of them takes.
  CueReader cues(path, frame_rate);
#ifdef KREL_HAVE_MEDIA
  if (ClassifyFile(cues).kind == FileKind::MaybeMedia && !cues.stream() && IsVideoReference(path)) {
    cues.Close();
    media::SpeechOptions options;
    options.progress = [&control](int percent) {
      control.SetPercent(percent);
      if (control.Cancelled()) throw JobCancelled{};
    };
    media::Speech speech = media::ReadSpeech(path, options);
    reference.timeline = std::move(speech.speech);
    reference.video_rate = speech.video_rate;
    reference.description = SpeechReferenceText(name, speech.audio_track, speech.speech_fraction, speech.decoded_ms,
                                                 speech.skipped_ms);
    reference.empty_refusal = NoSpeechReason(name);
    return reference;
  }
#endif
  // The cues of a subtitle file take a moment: its progress is not worth telling.
  (void)control;
  ReferenceTimeline read = ReadReference(cues);
  cues.Close();
  if (read.refusal) {
    reference.refusal = *read.refusal;
#ifdef KREL_HAVE_MEDIA
    // No subtitle file, and no film either: one that looks like a film is
    // told by what FFmpeg says of it, as krel-cli align tells it.
    if (reference.refusal.rfind(kNotSubtitleStart, 0) == 0)
      if (std::optional<std::string> why = media::NotMediaReason(path)) reference.refusal = std::move(*why);
#endif
    return reference;
  }
  reference.timeline = std::move(read.timeline);
  reference.description = SubtitleReferenceText(name, read.kind, read.counts.cues, read.rate);
  return reference;
}

bool IsVideoReference(const std::string& path) { return media_probe.load()(path); }

MediaProbe SetMediaProbe(MediaProbe probe) { return media_probe.exchange(probe); }

bool ReadsVideo() {
#ifdef KREL_HAVE_MEDIA
  return true;
#else
  return false;
#endif
}

}  // namespace krel::timing
