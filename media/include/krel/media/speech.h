// Where people speak in a film's or an audio file's sound, for the aligner,
// and the video's frame rate. The only part of Krel that reads media.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "krel/failures.h"
#include "krel/frame_rate.h"
#include "krel/timeline.h"

namespace krel::media {

// A file that cannot be read as media, or has no sound to read: what() is one
// finished line for the user, such as "film.mkv has no audio stream". A
// failure like the others, so a front end catches it where it catches them.
class MediaError : public EFailure {
 public:
  using EFailure::EFailure;
};

struct SpeechOptions {
  // The audio stream to read: --audio-track N is the N-th audio stream of
  // the file counting from 0 in the file's own order, whatever other streams
  // stand between. Nothing takes FFmpeg's best audio stream.
  std::optional<int> audio_track;
  // Called as decoding advances with the percent done (0 to 100, rising,
  // each value once at most, 100 at the end); may be empty. Called on the
  // thread that called ReadSpeech.
  std::function<void(int percent)> progress;
};

struct Speech {
  // 10 ms windows judged as speech, merged into spans, short bursts dropped:
  // ticks_per_second is 100. In the video's time: a sound that starts later
  // than the first picture has its spans later by as much.
  Timeline speech{100, {}};
  // The video stream's rate (FFmpeg's guess), snapped to 24000/1001, 24, 25,
  // 30000/1001, 30, 50, 60000/1001 or 60 when within 0.01 %, else the guess
  // itself reduced; nothing for an audio-only file or a guess that is no rate.
  std::optional<Rate> video_rate;
  int audio_track = 0;                // the audio stream read, counted as SpeechOptions counts it
  std::int64_t audio_start_ticks = 0;  // where the sound starts against the video, in 10 ms ticks
  std::int64_t decoded_ms = 0;         // sound decoded
  std::int64_t skipped_ms = 0;         // sound estimated lost to damaged or missing packets
  double speech_fraction = 0;          // speech / decoded
};

// True when the file opens as media with at least one audio or video stream.
// Tells a film from a subtitle file by content: FFmpeg also reads subtitle
// files, and takes plain text for ANSI art, so neither counts.
bool IsMedia(const std::string& path);

// For a file that IsMedia turns down and no subtitle reader takes either: why
// it cannot be read as a film, when it looks like one, else nothing. It looks
// like one when its name ends as FFmpeg names a video or a sound (film.mkv,
// song.mp3; not film.srt or film.sub, which FFmpeg writes as subtitles), or
// when its first 64 KiB are not text, FFmpeg's probe knows a container in
// them, and it cannot be opened (a film cut short in its header). Text never
// looks like a film by content, and a file that opens with only subtitle
// streams (VobSub, SAMI) only by its name, so no subtitle file is called a
// broken film. The reason is ReadSpeech's line: "film.mkv cannot be read as
// media: Invalid data found when processing input", "film.mkv is empty", or
// "film.mkv has no audio stream" when it opens with neither sound nor picture.
std::optional<std::string> NotMediaReason(const std::string& path);

// Decodes the audio stream and finds its speech, streaming: memory stays
// small whatever the length. Throws MediaError.
Speech ReadSpeech(const std::string& path, const SpeechOptions& options = {});

}  // namespace krel::media
