// Opening a media file and choosing its streams.
#include "media_file.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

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

// FFmpeg writes a video or a sound under this name's extension.
bool NamedAsMedia(const std::string& path) {
  const AVOutputFormat* format = av_guess_format(nullptr, path.c_str(), nullptr);
  return format && (format->audio_codec != AV_CODEC_ID_NONE || format->video_codec != AV_CODEC_ID_NONE);
}

// Text: no control byte but tab, the line ends, form feed, Ctrl-Z (the end of
// old DOS files) and escape (ANSI art). Every subtitle file that Krel reads
// is text, and so are those of FFmpeg's text subtitle readers.
bool IsText(const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = bytes[i];
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1A && c != 0x1B)
      return false;
  }
  return true;
}

// FFmpeg's probe finds a container in the first bytes, by their content alone
// (no name), with a score above the one at which FFmpeg reads on to be sure.
bool ProbedAsMedia(const std::string& path) {
  constexpr std::size_t kProbeBytes = 64 * 1024;
  std::vector<unsigned char> head(kProbeBytes + AVPROBE_PADDING_SIZE, 0);  // FFmpeg reads past the end
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(kProbeBytes));
  const auto size = static_cast<std::size_t>(in.gcount());
  if (IsText(head.data(), size)) return false;
  AVProbeData probe{};
  probe.filename = "";
  probe.buf = head.data();
  probe.buf_size = static_cast<int>(size);
  int score = AVPROBE_SCORE_RETRY;
  return av_probe_input_format2(&probe, 1, &score) != nullptr;
}

}  // namespace

std::optional<std::string> NotMediaReason(const std::string& path) {
  const bool named = NamedAsMedia(path);
  if (!named && !ProbedAsMedia(path)) return std::nullopt;
  try {
    const MediaFile file(path);
    if (!named || !file.audio().empty() || file.video() >= 0) return std::nullopt;
    return NoAudioStreamMessage(path);
  } catch (const MediaError& error) {
    return std::string(error.what());
  }
}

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
