// The reference readers on any bytes: never a failure, a crash or a hang; a
// refusal names the line it stopped at (or is one of the reasons that need
// none); a reading that went through holds what the file holds. The same
// file read through a small block must give the same answer. The input is one
// head byte (the rate given and the small block), then the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend_folder.h"
#include "krel/failures.h"
#include "krel/messages.h"
#include "krel/subtitle_cues.h"
#include "models/reference_reader.h"
#include "support/files.h"
#include "support/require.h"

namespace {

using krel::fuzz::Escaped;

struct ReadCue {
  std::int64_t start, end, line;
  std::vector<std::string> text;
  bool cut;
  bool operator==(const ReadCue&) const = default;
};

struct Reading {
  std::string refusal;
  krel::SubtitleKind kind;
  std::int64_t ticks_per_second;
  std::vector<ReadCue> cues;
  krel::CueCounts counts;
};

Reading Read(const std::string& path, std::optional<krel::Rate> rate, std::size_t block_size) {
  Reading reading;
  try {
    krel::CueReader reader(std::make_unique<krel::LineReader>(path, block_size), rate);
    reading.kind = reader.kind();
    reading.ticks_per_second = reader.ticks_per_second();
    while (const krel::Cue* cue = reader.Next())
      reading.cues.push_back({cue->start, cue->end, cue->line, {cue->text.begin(), cue->text.end()}, cue->text_cut});
    KREL_REQUIRE(reader.Next() == nullptr, "a cue after the end");
    reading.refusal = reader.refusal();
    reading.counts = reader.counts();
    reader.Close();
  } catch (const krel::EFailure& failure) {
    KREL_REQUIRE(false, std::string("failure: ") + failure.what());
  }
  return reading;
}

// The line number the reason names, or 0.
std::int64_t NamedLine(const std::string& reason) {
  const std::size_t at = reason.find("line ");
  if (at == std::string::npos) return 0;
  std::int64_t number = 0;
  for (std::size_t i = at + 5; i < reason.size() && reason[i] >= '0' && reason[i] <= '9'; ++i)
    number = number * 10 + (reason[i] - '0');
  return number;
}

void RequireRefusalNamesALine(const std::string& reason, std::size_t lines) {
  if (reason == krel::kUtf16ReferenceReason || reason == krel::kNoReferenceRateReason ||
      reason == krel::EmptyReferenceReason())
    return;
  // The frame-rate line is always the first line, so its refusal needs no number.
  if (reason.starts_with(krel::kReferenceRateLineRate)) return;
  const std::int64_t line = NamedLine(reason);
  KREL_REQUIRE(line >= 1 && line <= static_cast<std::int64_t>(lines),
               "the refusal names no line of the " + std::to_string(lines) + ": " + reason);
}

// Time-based cue texts are the lines after the time line, as they stand;
// a single-line cue's text is the end of its line.
void RequireTexts(const Reading& reading, const std::vector<std::string>& lines) {
  const bool spans_lines = reading.kind == krel::SubtitleKind::SubRip || reading.kind == krel::SubtitleKind::WebVTT;
  std::int64_t previous = 0;
  for (const ReadCue& cue : reading.cues) {
    KREL_REQUIRE(cue.line > previous && cue.line <= static_cast<std::int64_t>(lines.size()),
                 "cue at line " + std::to_string(cue.line) + " after one at line " + std::to_string(previous));
    previous = cue.line;
    std::string_view line = lines[static_cast<std::size_t>(cue.line - 1)];
    if (!spans_lines) {
      KREL_REQUIRE(cue.text.size() == 1 && line.ends_with(cue.text[0]),
                   "line " + std::to_string(cue.line) + " does not end with its text: " + Escaped(line));
      continue;
    }
    std::size_t time_line = static_cast<std::size_t>(cue.line - 1);
    if (line.find("-->") == std::string_view::npos) ++time_line;
    KREL_REQUIRE(time_line < lines.size() && lines[time_line].find("-->") != std::string::npos,
                 "the cue at line " + std::to_string(cue.line) + " has no time line");
    for (std::size_t i = 0; i < cue.text.size(); ++i) {
      const std::size_t at = time_line + 1 + i;
      KREL_REQUIRE(at < lines.size() && cue.text[i] == lines[at],
                   "text line " + std::to_string(i + 1) + " of the cue at line " + std::to_string(cue.line) + ": " +
                       Escaped(cue.text[i]));
    }
  }
}

void RequireHeld(const Reading& reading, std::optional<krel::Rate> rate, const std::vector<std::string>& lines) {
  const krel::CueCounts& counts = reading.counts;
  KREL_REQUIRE(counts.cues == static_cast<std::int64_t>(reading.cues.size()) && counts.cues > 0,
               std::to_string(counts.cues) + " cues counted, " + std::to_string(reading.cues.size()) + " read");
  KREL_REQUIRE(counts.damaged <= counts.cues, "more damaged cues than read ones, yet not refused");
  std::int64_t backwards = 0;
  for (const ReadCue& cue : reading.cues) backwards += cue.end < cue.start;
  KREL_REQUIRE(counts.backwards == backwards, "backwards cues miscounted");
  switch (reading.kind) {
    case krel::SubtitleKind::SubRip:
    case krel::SubtitleKind::WebVTT: KREL_REQUIRE(reading.ticks_per_second == 1000, "not milliseconds"); break;
    case krel::SubtitleKind::Ass: KREL_REQUIRE(reading.ticks_per_second == 100, "not centiseconds"); break;
    case krel::SubtitleKind::FrameBased:
      KREL_REQUIRE(rate || reading.ticks_per_second > 0, "frame-based without a rate");
      break;
  }
  for (const ReadCue& cue : reading.cues)
    KREL_REQUIRE(cue.start >= 0 && cue.end >= 0, "a time below 0 at line " + std::to_string(cue.line));
  RequireTexts(reading, lines);
}

void RequireSame(const Reading& a, const Reading& b, std::size_t block_size) {
  const std::string how = " differs through blocks of " + std::to_string(block_size) + " bytes";
  KREL_REQUIRE(a.refusal == b.refusal, "the refusal" + how + ": " + a.refusal + " / " + b.refusal);
  KREL_REQUIRE(a.cues == b.cues, "the cues" + how);
  KREL_REQUIRE(a.counts.damaged == b.counts.damaged && a.counts.lines == b.counts.lines, "the counts" + how);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const krel::test::BackendFolder folder;
  const std::uint8_t head = size > 0 ? data[0] : 0;
  const std::string_view bytes =
      size > 1 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string_view();
  static const std::optional<krel::Rate> kRates[] = {std::nullopt, krel::Rate{25, 1}, krel::Rate{24000, 1001},
                                                     krel::Rate{1000, 1}};
  const std::optional<krel::Rate> rate = kRates[head & 3];
  constexpr std::size_t kBlocks[] = {1, 7, 128, 300};
  const std::size_t block_size = kBlocks[(head >> 2) & 3];

  const std::string path = folder.Write("reference.srt", bytes);
  const std::vector<std::string> lines = krel::model::ReferenceLines(bytes);
  const Reading reading = Read(path, rate, krel::LineReader::kDefaultBlockSize);
  if (reading.refusal.empty())
    RequireHeld(reading, rate, lines);
  else
    RequireRefusalNamesALine(reading.refusal, lines.size());
  // A block of a byte refills at every byte; a long input adds nothing there but time.
  if (block_size > 1 || bytes.size() <= 1024) RequireSame(reading, Read(path, rate, block_size), block_size);

  krel::ReferenceTimeline reference;
  try {
    reference = krel::ReadReference(path, rate);
  } catch (const krel::EFailure& failure) {
    KREL_REQUIRE(false, std::string("failure: ") + failure.what());
  }
  KREL_REQUIRE(reference.refusal.value_or("") == reading.refusal, "ReadReference refused otherwise");
  KREL_REQUIRE(reference.timeline.spans.size() == reading.cues.size(), "the timeline lost cues");
  folder.Clear();  // nothing an execution makes outlives it
  return 0;
}
