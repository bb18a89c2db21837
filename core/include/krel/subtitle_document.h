// A subtitle file held in memory for a window to show and retime: every line
// as the line reader gives it, its kind and its frames. The file is read once
// and closed; a save reads it again through the commands' path.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "krel/file_identity.h"
#include "krel/frame_rate.h"
#include "krel/line_list.h"
#include "krel/line_reader.h"
#include "krel/line_rule.h"
#include "krel/timing_steps.h"

namespace krel {

// The parts of a line that keeps the line rule, {start}{end}text; for any
// other line (and the frame-rate line) text is the whole line.
struct LineParts {
  std::string_view start, end;  // the digits as they stand
  std::string_view text;
  bool grouped = false;  // both groups closed
};

class SubtitleDocument {
 public:
  // Reads the file, or its first max_lines lines. progress (may be empty)
  // is told every 65536 lines; when it answers false the reading stops and
  // nothing is returned. Throws the file failures.
  static std::optional<SubtitleDocument> Read(const std::string& path, const ReadProgress& progress = {},
                                              std::int64_t max_lines = kAllLines);
  static constexpr std::int64_t kAllLines = std::numeric_limits<std::int64_t>::max();
  // False when the reading stopped at max_lines with more of the file to come.
  bool Complete() const noexcept { return complete_; }

  // Line numbers count from 1, as the error report counts them.
  std::int64_t Lines() const noexcept { return static_cast<std::int64_t>(kinds_.size()); }
  // The line as read, without its line end; line 1 without the mark.
  std::string_view Text(std::int64_t number) const noexcept;
  LineParts Parts(std::int64_t number) const noexcept;
  LineKind Kind(std::int64_t number) const noexcept { return kinds_[Index(number)]; }
  LineFrames Frames(std::int64_t number) const noexcept;
  // For a malformed line, the part of the rule it breaks.
  LineRuleBreak RuleBreak(std::int64_t number) const noexcept { return FindLineRuleBreak(Text(number)); }

  bool HasMark() const noexcept { return mark_; }
  // The frame-rate line's rate as it stands, and its value.
  const std::optional<std::string>& RateText() const noexcept { return rate_text_; }
  std::optional<Rate> RateLineRate() const noexcept { return rate_ ? rate_->rate : std::nullopt; }
  // The same as read, with why it cannot be used when it cannot.
  const std::optional<RateReading>& RateLineReading() const noexcept { return rate_; }
  std::int64_t Malformed() const noexcept { return malformed_; }
  // The file's size when it was read, which file it was (nothing where the
  // system cannot tell) and the hash of the bytes read (krel/byte_hash.h).
  std::uint64_t FileSize() const noexcept { return file_size_; }
  const std::optional<sys::FileIdentity>& Identity() const noexcept { return identity_; }
  std::uint64_t BytesHash() const noexcept { return bytes_hash_; }

  // Frames as the document keeps them: -1 where a number cannot be read.
  struct PackedFrames {
    std::int32_t start = -1, end = -1;
    friend bool operator==(const PackedFrames&, const PackedFrames&) = default;
  };
  static PackedFrames Pack(const LineFrames& frames) noexcept {
    return {frames.start.value_or(-1), frames.end.value_or(-1)};
  }
  static LineFrames Unpack(PackedFrames frames) noexcept {
    auto read = [](std::int32_t v) { return v < 0 ? std::nullopt : std::optional<std::int32_t>(v); };
    return {read(frames.start), read(frames.end)};
  }
  const std::vector<PackedFrames>& PackedLineFrames() const noexcept { return frames_; }

 private:
  SubtitleDocument() = default;
  static std::size_t Index(std::int64_t number) noexcept { return static_cast<std::size_t>(number - 1); }

  // Every line followed by CR LF, in one buffer that grows without copying.
  LineList text_;
  std::vector<std::uint64_t> starts_;  // where each line starts in text_
  std::vector<LineKind> kinds_;
  std::vector<PackedFrames> frames_;
  bool mark_ = false;
  std::optional<std::string> rate_text_;
  std::optional<RateReading> rate_;
  std::int64_t malformed_ = 0;
  std::uint64_t file_size_ = 0;
  std::optional<sys::FileIdentity> identity_;
  std::uint64_t bytes_hash_ = 0;
  bool complete_ = true;
};

}  // namespace krel
