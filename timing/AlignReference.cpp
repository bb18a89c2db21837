// Reading a reference for Align: the core's reference readers, and the
// media library's speech where it is built in.
#include "AlignReference.h"

#include "krel/messages.h"
#include "krel/paths.h"
#include "krel/subtitle_cues.h"
#ifdef KREL_HAVE_MEDIA
#include "krel/media/speech.h"
#endif

namespace krel::timing {

AlignReference ReadAlignReference(const std::string& path, std::optional<Rate> frame_rate, JobControl& control) {
  AlignReference reference;
  const std::string name(FileNamePart(path));
#ifdef KREL_HAVE_MEDIA
  if (media::IsMedia(path)) {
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
  CueReader cues(path, frame_rate);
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

bool IsAlignReference(const std::string& path) {
  try {
#ifdef KREL_HAVE_MEDIA
    if (media::IsMedia(path)) return true;
#endif
    const CueReader cues(path, std::nullopt);
    return cues.refusal().empty() && cues.kind() != SubtitleKind::FrameBased;
  } catch (const std::exception&) {
    return false;  // opening it will say why it cannot be read
  }
}

bool ReadsVideo() {
#ifdef KREL_HAVE_MEDIA
  return true;
#else
  return false;
#endif
}

}  // namespace krel::timing
