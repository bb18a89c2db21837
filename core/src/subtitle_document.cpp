// Reading a subtitle file into memory, a line at a time.
#include "krel/subtitle_document.h"

#include <algorithm>

#include "frame_groups.h"
#include "krel/file_head.h"
#include "numbered_lines.h"

namespace krel {
namespace {

// How often the progress is told, in lines.
constexpr std::int64_t kProgressLines = 0xFFFF;
// What a line of a subtitle file takes on average, for sizing the index
// before reading: bench/'s files hold about 55 bytes a line.
constexpr std::uint64_t kBytesPerLineGuess = 40;

}  // namespace

// Reads the file once, keeping every line's bytes in text_ and, in three vectors indexed alike,
// its start offset, its kind and its packed frames. It returns nothing when the progress callback
// answers false, and a document with complete_ false when max_lines lines were stored before the
// end.
std::optional<SubtitleDocument> SubtitleDocument::Read(const std::string& path, const ReadProgress& progress,
                                                      std::int64_t max_lines) {
  SubtitleDocument document;
  LineReader reader(path);
  reader.HashBytes();
  document.file_size_ = reader.FileSize();
  document.identity_ = reader.Identity();
  // For example, a 4,000,000-byte file reserves 4,000,000 / 40 + 1 = 100,001 entries, or max_lines
  // if that is smaller.
  const auto guess = static_cast<std::size_t>(
      std::min<std::uint64_t>(document.file_size_ / kBytesPerLineGuess + 1, static_cast<std::uint64_t>(max_lines)));
  document.starts_.reserve(guess);
  document.kinds_.reserve(guess);
  document.frames_.reserve(guess);
  detail::NumberedLines lines(reader, detail::FirstLine::Head);
  while (!reader.AtEnd()) {
    // Checked before Next, so at most max_lines lines are stored; a file of exactly max_lines
    // lines reaches its end first and stays complete.
    if (lines.number() == max_lines) {
      document.complete_ = false;
      break;
    }
    lines.Next();
    const std::int64_t number = lines.number();
    const std::string_view line = lines.text();
    if ((number & kProgressLines) == 0 && progress && !progress(reader.BytesRead(), reader.FileSize()))
      return std::nullopt;
    // Only the first line carries the byte-order mark and the frame-rate line taken from the head.
    if (number == 1) {
      document.mark_ = !lines.head().mark.empty();
      if (const std::optional<FrameRateLine>& rate_line = lines.head().rate_line) {
        document.rate_text_ = std::string(rate_line->text);
        document.rate_ = rate_line->rate;  // usable or not
      }
    }
    const ClassifiedLine classified = ClassifyLine(line, lines.AtRateLine());
    document.malformed_ += classified.kind == LineKind::Malformed;
    // The offset is taken before the append, so a line's span runs from its start to the next
    // line's start.
    document.starts_.push_back(document.text_.Size());
    document.text_.Append(line);
    document.kinds_.push_back(classified.kind);
    document.frames_.push_back(Pack(classified.frames));
  }
  document.bytes_hash_ = reader.BytesHash();
  reader.Close();
  return document;
}

// The span ends at the next line's start, or at the end of text_ for the last line, and its last
// two bytes are left out of the text returned.
std::string_view SubtitleDocument::Text(std::int64_t number) const noexcept {
  const std::size_t i = Index(number);
  const std::uint64_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.Size();
  return text_.Text().substr(static_cast<std::size_t>(starts_[i]), static_cast<std::size_t>(end - starts_[i] - 2));
}

LineParts SubtitleDocument::Parts(std::int64_t number) const noexcept {
  const std::string_view line = Text(number);
  // A line not classified as a subtitle comes back whole as the rest, with empty start and end and
  // false; only subtitle lines are split into frame groups.
  if (Kind(number) != LineKind::Subtitle) return {{}, {}, line, false};
  const detail::FrameGroups groups = detail::ReadFrameGroups(line);
  return {groups.start, groups.end, groups.rest, true};
}

// The frames packed while reading are unpacked here, so the line is not classified again.
LineFrames SubtitleDocument::Frames(std::int64_t number) const noexcept { return Unpack(frames_[Index(number)]); }

}  // namespace krel
