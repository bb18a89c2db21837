// A recursive-descent reader of JSON.
#include "json_reader.h"

#include <cstdlib>

namespace krel::test {
namespace {

// Parses by a cursor at_ into the viewed text. Each method starts at at_ and moves it past what it
// took. Any error gives nullopt, after which at_ means nothing. The text must outlive the Reader,
// since only a view of it is kept.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // One value, then blanks, and the cursor must stand at the end: "1 2" or "[] x" parses a value
  // but fails here.
  std::optional<Json> Document() {
    std::optional<Json> value = Value();
    Blanks();
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void Blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  // substr stops at the end of the text, so a word that runs past the end compares unequal and
  // nothing is taken.
  bool Take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // c is read before the Take calls so the checks below still see the first byte. Anything not
  // matched falls to Number, which refuses letters because they are not digits.
  std::optional<Json> Value() {
    Blanks();
    if (at_ == text_.size()) return std::nullopt;
    const char c = text_[at_];
    if (Take("null")) return Json{nullptr};
    if (Take("true")) return Json{true};
    if (Take("false")) return Json{false};
    if (c == '"') {
      std::optional<std::string> s = String();
      if (!s) return std::nullopt;
      return Json{std::move(*s)};
    }
    if (c == '[') return Array();
    if (c == '{') return Object();
    return Number();
  }

  // Keeps the RFC 8259 number grammar: an optional minus, then an integer part with no leading
  // zero, then an optional fraction with at least one digit, then an optional exponent with a sign
  // and digits. "012", "1." and "-" fail, and "0.5" passes. strtod gets a copy of exactly the
  // matched bytes, so it cannot read past the number.
  std::optional<Json> Number() {
    const std::size_t start = at_;
    Take("-");
    auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ - from;
    };
    const std::size_t whole = digits();
    // text_[at_ - whole] is the first integer digit; "0" alone passes, "00" and "07" fail.
    if (whole == 0 || (whole > 1 && text_[at_ - whole] == '0')) return std::nullopt;
    if (Take(".") && digits() == 0) return std::nullopt;
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (!Take("+")) Take("-");
      if (digits() == 0) return std::nullopt;
    }
    return Json{std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr)};
  }

  // Called with at_ on the opening quote. Raw bytes below 0x20 are refused, bytes from 0x80 must
  // form one whole UTF-8 character, and escapes are decoded. Reaching the end without a closing
  // quote fails.
  std::optional<std::string> String() {
    ++at_;  // the opening quote
    std::string s;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return s;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (static_cast<unsigned char>(c) >= 0x80) {
        if (!Utf8Character(s)) return std::nullopt;
        continue;
      }
      if (c != '\\') {
        s += c;
        continue;
      }
      if (at_ == text_.size()) return std::nullopt;
      const char e = text_[at_++];
      // The two lists run in parallel: 'n' stands at index 5 in simple, and meant[5] is '\n'.
      const std::string_view simple = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
      if (const std::size_t k = simple.find(e); k != std::string_view::npos) {
        s += meant[k];
      } else if (e == 'u' && at_ + 4 <= text_.size()) {
        const std::string hex(text_.substr(at_, 4));
        char* end = nullptr;
        const long code = std::strtol(hex.c_str(), &end, 16);
        // Krel escapes control bytes, and as U+DC80 to U+DCFF each byte
        // that is no part of a UTF-8 character: that byte comes back.
        if (end != hex.c_str() + 4 || (code > 0x7F && (code < 0xDC80 || code > 0xDCFF))) return std::nullopt;
        s += static_cast<char>(code > 0x7F ? code - 0xDC00 : code);
        at_ += 4;
      } else {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // The UTF-8 character that begins one byte back, appended to s; false
  // when the bytes are none (RFC 3629): the text must be UTF-8.
  bool Utf8Character(std::string& s) {
    // String has already stepped past the lead byte.
    const std::size_t from = at_ - 1;
    const auto lead = static_cast<unsigned char>(text_[from]);
    // 0x80 to 0xBF are continuation bytes and cannot begin a character, so they give length 0 and
    // are refused.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || from + length > text_.size()) return false;
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    unsigned long code = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text_[from + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3Fu);
    }
    // Refuses overlong forms, such as C0 AF decoding to 0x2F, which is below 0x80. It also refuses
    // codes above U+10FFFF and the surrogates.
    static constexpr unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    // The checked bytes are copied as they stand, not re-encoded.
    s.append(text_.substr(from, length));
    at_ = from + length;
    return true;
  }

  std::optional<Json> Array() {
    ++at_;
    // Arrays and objects sit behind shared_ptr so that Json can hold its own type.
    auto array = std::make_shared<JsonArray>();
    Blanks();
    // "[]" is allowed, but "[1,]" fails: after the comma, Value meets ']' and Number refuses it.
    if (Take("]")) return Json{array};
    while (true) {
      std::optional<Json> item = Value();
      if (!item) return std::nullopt;
      array->push_back(std::move(*item));
      Blanks();
      if (Take("]")) return Json{array};
      if (!Take(",")) return std::nullopt;
    }
  }

  std::optional<Json> Object() {
    ++at_;
    auto object = std::make_shared<JsonObject>();
    Blanks();
    // "{}" is allowed; "{,}" fails because a key must begin with a quote.
    if (Take("}")) return Json{object};
    while (true) {
      Blanks();
      if (at_ == text_.size() || text_[at_] != '"') return std::nullopt;
      std::optional<std::string> key = String();
      Blanks();
      // A repeated key fails the whole text rather than keeping one of the values.
      if (!key || !Take(":") || object->count(*key) != 0) return std::nullopt;
      std::optional<Json> item = Value();
      if (!item) return std::nullopt;
      object->emplace(std::move(*key), std::move(*item));
      Blanks();
      if (Take("}")) return Json{object};
      if (!Take(",")) return std::nullopt;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<Json> ParseJson(std::string_view text) { return Reader(text).Document(); }

}  // namespace krel::test
