// FFmpeg's error texts, allocations and logging.
#include "ffmpeg.h"

#include <cstdarg>
#include <mutex>
#include <new>

namespace krel::media::av {

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

Packet NewPacket() {
  Packet packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  return packet;
}

Frame NewFrame() {
  Frame frame(av_frame_alloc());
  if (!frame) throw std::bad_alloc();
  return frame;
}

void QuietLogging() {
  static std::once_flag once;
  // The callback, not only the level: a level set elsewhere in the process
  // must not make the library print after all.
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_QUIET);
    av_log_set_callback([](void*, int, const char*, va_list) {});
  });
}

}  // namespace krel::media::av
