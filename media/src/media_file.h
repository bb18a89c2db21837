// A media file opened with FFmpeg: its streams, the audio stream to read, the
// video's rate and where each stream starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ffmpeg.h"
#include "krel/frame_rate.h"

namespace krel::media {

class MediaFile {
 public:
  // Opens path and reads its streams; throws MediaError.
  explicit MediaFile(const std::string& path);

  const std::string& path() const noexcept { return path_; }
  AVFormatContext* format() const noexcept { return format_.get(); }
  // The audio streams' indices, in the file's order: track N is audio()[N].
  const std::vector<int>& audio() const noexcept { return audio_; }
  // The video stream whose frames the subtitles count, or -1: a cover
  // picture or ANSI art is no film.
  int video() const noexcept { return video_; }

  // The track to read: the one asked for, else FFmpeg's best audio stream
  // (beside the video). Throws MediaError when there is no such track.
  int ChooseTrack(std::optional<int> track) const;
  std::optional<Rate> VideoRate() const;
  // Where a timestamp of the stream falls in the film's time, in 10 ms ticks
  // rounded to the nearest (halves up): against the video's first picture,
  // or the file's start when there is no video.
  std::int64_t TicksFromStart(int stream, std::int64_t timestamp) const;

 private:
  std::string path_;
  av::Format format_;
  std::vector<int> audio_;
  int video_ = -1;
};

}  // namespace krel::media
