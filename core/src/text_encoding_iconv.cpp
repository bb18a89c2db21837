// Encodings through the C library's iconv.
#include <iconv.h>

#include <cerrno>

#include "krel/messages.h"
#include "text_encoding.h"

namespace krel::detail {
namespace {

class Iconv final : public TextEncoding {
 public:
  explicit Iconv(iconv_t cd) : cd_(cd) {}
  ~Iconv() override { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool Convert(std::string_view text, std::string& out) override {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // each text from the initial state
    out.resize(text.size() * 4 + 16);
    // iconv takes char** for its input, though it never writes through it.
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    std::size_t done = 0;
    for (bool flushing = false;;) {
      char* to = out.data() + done;
      std::size_t to_left = out.size() - done;
      const std::size_t result =
          flushing ? iconv(cd_, nullptr, nullptr, &to, &to_left) : iconv(cd_, &in, &in_left, &to, &to_left);
      done = static_cast<std::size_t>(to - out.data());
      if (result != static_cast<std::size_t>(-1)) {
        if (flushing) break;
        flushing = true;  // a stateful encoding's shift back to the initial state
        continue;
      }
      if (errno != E2BIG) return false;  // EILSEQ, or EINVAL: a character cut short
      out.resize(out.size() * 2);
    }
    out.resize(done);
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

bool TextEncoding::Available() noexcept { return true; }

std::unique_ptr<TextEncoding> TextEncoding::Open(const std::string& from, const std::string& to, std::string& reason) {
  const iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // The other side is UTF-8, which every system knows.
    reason = UnknownEncodingReason(IsUtf8Name(from) ? to : from);
    return nullptr;
  }
  auto encoding = std::make_unique<Iconv>(cd);
  // The bytes that frames, times, codes and tags are made of.
  constexpr std::string_view kAscii =
      "\t \"#$&'*+,-./0123456789:;<=>ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz{|}";
  std::string probe;
  if (!encoding->Convert(kAscii, probe) || probe != kAscii) {
    reason = NotAsciiEncodingReason(IsUtf8Name(from) ? to : from);
    return nullptr;
  }
  return encoding;
}

}  // namespace krel::detail
