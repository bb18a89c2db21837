// One audio stream decoded and resampled to the detector's mono 16 kHz, in
// blocks, as the file is read: the sound is never held whole.
#pragma once

#include <cstdint>
#include <vector>

#include "ffmpeg.h"
#include "media_file.h"
#include "voice_detector.h"

namespace krel::media {

struct SoundBlock {
  std::int64_t lost_before = 0;       // samples of sound lost just before these
  std::vector<std::int16_t> samples;  // at kDetectorRate; filled up to its capacity
  int percent = 0;                    // of the stream read so far
};

class SoundDecoder {
 public:
  // Opens the decoder of audio track `track` of file (which must outlive it);
  // throws MediaError. Every other stream is left unread.
  SoundDecoder(MediaFile& file, int track);

  // The next block: false once the sound is over.
  bool Next(SoundBlock& block);

  // Where the sound starts in the film, in 10 ms ticks: its first decoded
  // sample, which is past any priming samples the decoder skipped.
  std::int64_t start_ticks() const noexcept { return start_ticks_; }
  std::int64_t decoded_samples() const noexcept { return decoded_; }
  std::int64_t lost_samples() const noexcept { return lost_; }
  // After the end: nothing could be decoded, for this reason (an FFmpeg code).
  int first_error() const noexcept { return first_error_; }

 private:
  // A decoder for the stream, fresh: at the start and after damage.
  int OpenCodec();
  bool ReceiveFrame();
  void TakeFrame();
  void PlaceLoss(const AVFrame& frame);
  bool FitResampler(const AVFrame& frame);
  void Resample(const std::uint8_t** input, int count);
  void Damaged(int code);
  void UpdatePercent(const AVPacket& packet);
  std::int64_t Fed() const noexcept;

  MediaFile& file_;
  int stream_index_;
  AVStream* stream_;
  av::Codec codec_;
  av::Packet packet_ = av::NewPacket();
  av::Frame frame_ = av::NewFrame();
  av::Resampler resampler_;
  // The input the resampler was made for: a frame unlike it makes a new one.
  struct Layout {
    AVChannelLayout value{};
    Layout() = default;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    ~Layout() { av_channel_layout_uninit(&value); }
  } resampler_layout_;
  int resampler_rate_ = 0;
  int resampler_format_ = -1;

  std::vector<std::int16_t> resampled_;  // a frame's worth, taken from at taken_
  std::size_t taken_ = 0;
  bool reading_ = true;   // packets left to read
  bool draining_ = false; // the decoder was told the packets are over
  bool flushed_ = false;  // the resampler has given its last samples
  bool stale_ = false;    // the decoder failed on damage: a fresh one takes the next packet

  bool started_ = false;
  std::int64_t origin_ = 0;       // the first frame's timestamp, in the stream's time base
  std::int64_t start_ticks_ = 0;
  // Where the sound fed to the resampler so far ends, in detector samples
  // from the first, lost sound included: committed_ up to the last change of
  // input rate, and fed_since_ input samples at resampler_rate_ since.
  std::int64_t committed_ = 0;
  std::int64_t fed_since_ = 0;
  std::int64_t decoded_ = 0;
  std::int64_t lost_ = 0;
  std::int64_t pending_loss_ = 0; // lost samples not yet placed before a block
  std::int64_t unplaced_loss_ = 0;  // lost in packets without a timestamp
  std::int64_t longest_ = 0;      // no timestamp is believed past this, in detector samples
  int first_error_ = 0;
  int percent_ = 0;
};

}  // namespace krel::media
