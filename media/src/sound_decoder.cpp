// Decoding and resampling one audio stream, with what damage cost counted.
#include "sound_decoder.h"

#include <algorithm>
#include <new>
#include <vector>

#include "krel/frame_mapping.h"
#include "krel/media/speech.h"
#include "krel/messages.h"

namespace krel::media {

namespace {

// A frame that starts this much later than the sound before it ends follows
// lost packets: the gap is kept as silence, so later speech stays in place.
// Far above the rounding of any container's timestamps (1 ms in Matroska).
constexpr std::int64_t kLossSamples = kDetectorRate / 20;  // 50 ms

// A timestamp beyond a stream's length by this much is damage, not a gap.
constexpr std::int64_t kLongestFilmSamples = std::int64_t{48} * 3600 * kDetectorRate;

// The frame's timestamp: its pts, which the decoder moves past the priming
// samples it skips, else FFmpeg's best guess.
std::int64_t TimestampOf(const AVFrame& frame) {
  return frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
}

}  // namespace

SoundDecoder::SoundDecoder(MediaFile& file, int track)
    : file_(file), stream_index_(file.audio()[static_cast<std::size_t>(track)]),
      stream_(file.format()->streams[stream_index_]) {
  AVFormatContext* format = file.format();
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != stream_index_) format->streams[i]->discard = AVDISCARD_ALL;
  const AVCodecID id = stream_->codecpar->codec_id;
  if (!avcodec_find_decoder(id)) throw MediaError(AudioCodecMessage(file.path(), avcodec_get_name(id)));
  if (const int status = OpenCodec(); status < 0)
    throw MediaError(AudioUndecodableMessage(file.path(), av::ErrorText(status)));
  // Twice the length the file states, as a bound on believable timestamps.
  longest_ = kLongestFilmSamples;
  if (format->duration > 0 && format->duration / AV_TIME_BASE < kLongestFilmSamples / kDetectorRate / 2)
    longest_ = format->duration / AV_TIME_BASE * 2 * kDetectorRate + 600 * kDetectorRate;
}

int SoundDecoder::OpenCodec() {
  const AVCodec* decoder = avcodec_find_decoder(stream_->codecpar->codec_id);
  codec_.reset(avcodec_alloc_context3(decoder));
  if (!codec_) throw std::bad_alloc();
  int status = avcodec_parameters_to_context(codec_.get(), stream_->codecpar);
  codec_->pkt_timebase = stream_->time_base;
  if (status >= 0) status = avcodec_open2(codec_.get(), decoder, nullptr);
  return status;
}

std::int64_t SoundDecoder::Fed() const noexcept {
  return resampler_rate_ > 0 ? committed_ + fed_since_ * kDetectorRate / resampler_rate_ : committed_;
}

// FFmpeg's out-of-memory error is damage here too: a damaged header asks
// for a packet or a table of gigabytes, which FFmpeg refuses to allocate.
void SoundDecoder::Damaged(int code) {
  if (first_error_ == 0) first_error_ = code;
}

void SoundDecoder::UpdatePercent(const AVPacket& packet) {
  AVFormatContext* format = file_.format();
  std::int64_t done = 0, whole = 0;
  if (packet.pts != AV_NOPTS_VALUE && stream_->duration > 0 && stream_->start_time != AV_NOPTS_VALUE) {
    done = packet.pts - stream_->start_time;
    whole = stream_->duration;
  } else if (format->pb) {
    done = avio_tell(format->pb);
    whole = avio_size(format->pb);
  }
  if (whole <= 0 || done <= 0) return;
  int percent = static_cast<int>(std::min<WideInt>(WideInt{done} * 100 / whole, 99));
  percent_ = std::max(percent_, percent);
}

bool SoundDecoder::ReceiveFrame() {
  for (;;) {
    int status = avcodec_receive_frame(codec_.get(), frame_.get());
    if (status >= 0) return true;
    if (status == AVERROR_EOF) return false;
    if (status != AVERROR(EAGAIN)) {
      Damaged(status);  // the next packet may decode again
      if (draining_) return false;
      stale_ = true;
    }
    if (!reading_) {
      if (draining_) return false;
      draining_ = true;
      avcodec_send_packet(codec_.get(), nullptr);
      continue;
    }
    status = av_read_frame(file_.format(), packet_.get());
    if (status < 0) {
      // As FFmpeg's own tools do: any failure to read on ends the input.
      if (status != AVERROR_EOF) Damaged(status);
      reading_ = false;
      continue;
    }
    if (packet_->stream_index == stream_index_) {
      UpdatePercent(*packet_);
      // Damage can leave a decoder's state wrong for good (AAC then gives
      // silence to the end): the packets after it go to a fresh one, which
      // the timestamps place.
      if (stale_) {
        stale_ = false;
        if (OpenCodec() < 0) {
          reading_ = false;
          av_packet_unref(packet_.get());
          continue;
        }
      }
      status = avcodec_send_packet(codec_.get(), packet_.get());
      if (status < 0 && status != AVERROR(EAGAIN)) {
        Damaged(status);
        stale_ = true;
        // Its sound is lost; without a timestamp after it to show how much,
        // the packet's own length says.
        if (packet_->pts == AV_NOPTS_VALUE && packet_->duration > 0)
          unplaced_loss_ += av_rescale_q(packet_->duration, stream_->time_base, AVRational{1, kDetectorRate});
      }
    }
    av_packet_unref(packet_.get());
  }
}

void SoundDecoder::PlaceLoss(const AVFrame& frame) {
  const std::int64_t pts = TimestampOf(frame);
  const AVRational base = stream_->time_base;
  std::int64_t gap = 0;
  if (pts != AV_NOPTS_VALUE && origin_ != AV_NOPTS_VALUE && base.num > 0 && base.den > 0) {
    WideInt at = RoundHalfUp((WideInt{pts} - origin_) * base.num * kDetectorRate, base.den);
    WideInt ahead = at - Fed();
    // Behind, or barely ahead: the sample count is the clock.
    if (ahead > kLossSamples && at <= longest_) gap = static_cast<std::int64_t>(ahead);
    unplaced_loss_ = 0;
  } else {
    gap = std::min(unplaced_loss_, longest_ - Fed());
    unplaced_loss_ = 0;
  }
  if (gap <= 0) return;
  committed_ += gap;
  pending_loss_ += gap;
  lost_ += gap;
}

void SoundDecoder::TakeFrame() {
  AVFrame& frame = *frame_;
  if (!started_) {
    started_ = true;
    origin_ = TimestampOf(frame) != AV_NOPTS_VALUE ? TimestampOf(frame) : stream_->start_time;
    if (origin_ != AV_NOPTS_VALUE) start_ticks_ = file_.TicksFromStart(stream_index_, origin_);
  } else {
    PlaceLoss(frame);
  }
  if (frame.nb_samples > 0 && FitResampler(frame)) {
    Resample(const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    fed_since_ += frame.nb_samples;
  }
  av_frame_unref(&frame);
}

bool SoundDecoder::FitResampler(const AVFrame& frame) {
  if (resampler_ && frame.sample_rate == resampler_rate_ && frame.format == resampler_format_ &&
      av_channel_layout_compare(&frame.ch_layout, &resampler_layout_.value) == 0)
    return true;
  if (resampler_) {
    Resample(nullptr, 0);  // what the old one holds back comes first
    committed_ = Fed();
    fed_since_ = 0;
    resampler_.reset();
    resampler_rate_ = 0;
  }
  av_channel_layout_uninit(&resampler_layout_.value);
  int status = av_channel_layout_copy(&resampler_layout_.value, &frame.ch_layout);
  // A layout without an order (as some WAV files give) is taken in the
  // usual order for its number of channels, so that it can be mixed to mono.
  AVChannelLayout input{};
  if (status >= 0 && (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || !av_channel_layout_check(&frame.ch_layout)))
    av_channel_layout_default(&input, frame.ch_layout.nb_channels);
  else if (status >= 0)
    status = av_channel_layout_copy(&input, &frame.ch_layout);
  AVChannelLayout mono{};
  av_channel_layout_default(&mono, 1);
  SwrContext* made = nullptr;
  if (status >= 0)
    status = swr_alloc_set_opts2(&made, &mono, AV_SAMPLE_FMT_S16, kDetectorRate, &input,
                                 static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  // Films with a centre channel carry their dialogue in it, and the music
  // and effects in the others: the detector hears the centre alone.
  const int centre = av_channel_layout_index_from_channel(&input, AV_CHAN_FRONT_CENTER);
  if (status >= 0 && centre >= 0 && input.nb_channels >= 3) {
    std::vector<double> matrix(static_cast<std::size_t>(input.nb_channels), 0.0);
    matrix[static_cast<std::size_t>(centre)] = 1.0;
    status = swr_set_matrix(made, matrix.data(), input.nb_channels);
  }
  av_channel_layout_uninit(&input);
  resampler_.reset(made);
  if (status >= 0) status = swr_init(made);
  if (status < 0) {
    Damaged(status);  // a frame that no resampler takes is lost
    resampler_.reset();
    return false;
  }
  resampler_rate_ = frame.sample_rate;
  resampler_format_ = frame.format;
  return true;
}

void SoundDecoder::Resample(const std::uint8_t** input, int count) {
  int room = swr_get_out_samples(resampler_.get(), count);
  if (room <= 0) return;
  std::size_t had = resampled_.size();
  resampled_.resize(had + static_cast<std::size_t>(room));
  std::uint8_t* output = reinterpret_cast<std::uint8_t*>(resampled_.data() + had);
  int made = swr_convert(resampler_.get(), &output, room, input, count);
  if (made < 0) {
    Damaged(made);
    made = 0;
  }
  resampled_.resize(had + static_cast<std::size_t>(made));
  decoded_ += made;
}

bool SoundDecoder::Next(SoundBlock& block) {
  block.samples.clear();
  block.lost_before = 0;
  const std::size_t capacity = block.samples.capacity();
  for (;;) {
    if (pending_loss_ > 0) {
      if (!block.samples.empty()) break;  // the loss goes before the next block
      block.lost_before += pending_loss_;
      pending_loss_ = 0;
    }
    if (taken_ < resampled_.size()) {
      std::size_t count = std::min(capacity - block.samples.size(), resampled_.size() - taken_);
      auto from = resampled_.begin() + static_cast<std::ptrdiff_t>(taken_);
      block.samples.insert(block.samples.end(), from, from + static_cast<std::ptrdiff_t>(count));
      taken_ += count;
      if (block.samples.size() == capacity) break;
      continue;
    }
    resampled_.clear();
    taken_ = 0;
    if (ReceiveFrame()) {
      TakeFrame();
    } else if (!flushed_) {
      flushed_ = true;
      percent_ = 100;
      if (resampler_) Resample(nullptr, 0);
    } else {
      break;
    }
  }
  block.percent = percent_;
  return !block.samples.empty() || block.lost_before > 0;
}

}  // namespace krel::media
