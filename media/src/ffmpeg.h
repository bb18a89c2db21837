// FFmpeg's objects, each in a small owner that frees it on every path, and
// its error codes as the text that a message quotes.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <string>

namespace krel::media::av {

struct FormatCloser {
  void operator()(AVFormatContext* context) const noexcept { avformat_close_input(&context); }
};
struct CodecFreer {
  void operator()(AVCodecContext* context) const noexcept { avcodec_free_context(&context); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const noexcept { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const noexcept { av_frame_free(&frame); }
};
struct ResamplerFreer {
  void operator()(SwrContext* context) const noexcept { swr_free(&context); }
};

using Format = std::unique_ptr<AVFormatContext, FormatCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;

// FFmpeg's text for an error code, from av_strerror.
std::string ErrorText(int code);
// A packet and a frame, or std::bad_alloc.
Packet NewPacket();
Frame NewFrame();
// Silences FFmpeg's own logging: the library prints nothing.
void QuietLogging();

}  // namespace krel::media::av
