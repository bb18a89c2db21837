// The text of one cue.
#include "cue_format.h"

namespace krel::detail {

void CueText::Clear() noexcept {
  bytes_.clear();
  ends_.clear();
  single_ = false;
  cut_ = false;
}

bool CueText::Append(std::string_view line) {
  // Each held line counts one byte more, as does the new one; once cut_ is set every Append fails
  // until Clear.
  if (cut_ || bytes_.size() + ends_.size() + line.size() + 1 > kMaxCueText) {
    cut_ = true;
    return false;
  }
  bytes_.append(line);
  ends_.push_back(bytes_.size());
  return true;
}

void CueText::DropLast() noexcept {
  if (ends_.empty()) return;
  ends_.pop_back();
  // Back to the end of the line before, or empty; cut_ is left as it was.
  bytes_.resize(ends_.empty() ? 0 : ends_.back());
}

void CueText::ViewSingle(std::string_view line) {
  Clear();
  single_ = true;
  views_.assign(1, line);
}

std::span<const std::string_view> CueText::Lines() {
  if (single_) return views_;
  // Rebuilt on each call from ends_, so spans from an earlier call go stale after Append or
  // DropLast.
  views_.clear();
  std::size_t begin = 0;
  for (std::size_t end : ends_) {
    views_.emplace_back(bytes_.data() + begin, end - begin);
    begin = end;
  }
  return views_;
}

}  // namespace krel::detail
