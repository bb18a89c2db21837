// Opening a media file and choosing its streams.
#include "media_file.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "krel/frame_mapping.h"
#include "krel/media/speech.h"
#include "krel/messages.h"
#include "video_rate.h"

namespace krel::media {

namespace {

// Text drawn as video by FFmpeg's ANSI-art readers, which take plain text
// files (and so subtitle files) for pictures.
bool IsTextArt(AVCodecID codec) {
  return codec == AV_CODEC_ID_ANSI || codec == AV_CODEC_ID_BINTEXT || codec == AV_CODEC_ID_XBIN ||
         codec == AV_CODEC_ID_IDF;
}

bool IsFilm(const AVStream* stream) {
  return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
         !IsTextArt(stream->codecpar->codec_id);
}

[[noreturn]] void Unreadable(const std::string& path, int code) {
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0 && !error)
    throw MediaError(MediaEmptyMessage(path));
  throw MediaError(MediaUnreadableMessage(path, av::ErrorText(code)));
}

// The start of a stream in seconds as a fraction, or 0/1 when it has none.
struct Start {
  WideInt num = 0;
  WideInt den = 1;
};

// Starts this far from 0 (about 30 years) are damage, not a film: taken as 0,
// they also keep the products below in range.
constexpr std::int64_t kLargestStartSeconds = std::int64_t{1} << 30;

Start StartOf(std::int64_t timestamp, AVRational base) {
  if (timestamp == AV_NOPTS_VALUE || base.num <= 0 || base.den <= 0) return {};
  WideInt num = WideInt{timestamp} * base.num;
  WideInt magnitude = num < 0 ? -num : num;
  if (magnitude / base.den > kLargestStartSeconds) return {};
  return {num, base.den};
}

}  // namespace

MediaFile::MediaFile(const std::string& path) : path_(path) {
  av::QuietLogging();
  // A path is a file, whatever it looks like ("concat:a|b", "http://..."),
  // and so is everything a playlist in it names.
  const std::string url = "file:" + path;
  AVDictionary* settings = nullptr;
  av_dict_set(&settings, "protocol_whitelist", "file", 0);
  AVFormatContext* opened = nullptr;
  int status = avformat_open_input(&opened, url.c_str(), nullptr, &settings);
  av_dict_free(&settings);
  if (status < 0) Unreadable(path, status);
  format_.reset(opened);
  if (status = avformat_find_stream_info(opened, nullptr); status < 0) Unreadable(path, status);
  for (unsigned i = 0; i < opened->nb_streams; ++i) {
    const AVStream* stream = opened->streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) audio_.push_back(static_cast<int>(i));
  }
  int best = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (best >= 0 && IsFilm(opened->streams[best])) {
    video_ = best;
  } else {
    for (unsigned i = 0; i < opened->nb_streams && video_ < 0; ++i)
      if (IsFilm(opened->streams[i])) video_ = static_cast<int>(i);
  }
}

int MediaFile::ChooseTrack(std::optional<int> track) const {
  if (audio_.empty()) throw MediaError(NoAudioStreamMessage(path_));
  if (track) {
    if (*track < 0 || static_cast<std::size_t>(*track) >= audio_.size())
      throw MediaError(MissingAudioTrackMessage(path_, *track, static_cast<std::int64_t>(audio_.size())));
    return *track;
  }
  int best = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, video_, nullptr, 0);
  for (std::size_t n = 0; n < audio_.size(); ++n)
    if (audio_[n] == best) return static_cast<int>(n);
  return 0;
}

std::optional<Rate> MediaFile::VideoRate() const {
  if (video_ < 0) return std::nullopt;
  AVRational guess = av_guess_frame_rate(format_.get(), format_->streams[video_], nullptr);
  return SnapRate(guess.num, guess.den);
}

std::int64_t MediaFile::TicksFromStart(int stream, std::int64_t timestamp) const {
  Start at = StartOf(timestamp, format_->streams[stream]->time_base);
  Start origin = video_ >= 0 ? StartOf(format_->streams[video_]->start_time, format_->streams[video_]->time_base)
                             : StartOf(format_->start_time, AVRational{1, AV_TIME_BASE});
  // at - origin in ticks of 10 ms.
  WideInt num = (at.num * origin.den - origin.num * at.den) * 100;
  return static_cast<std::int64_t>(RoundHalfUp(num, at.den * origin.den));
}

}  // namespace krel::media
