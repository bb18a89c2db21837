// The new file and the report of the timing commands.
#include "new_file.h"

#include <cstring>

#include "decimal.h"
#include "krel/integrity.h"
#include "krel/paths.h"
#include "krel/retime.h"
#include "original_file.h"
#include "run_end.h"

namespace krel::detail {

NewFileText::NewFileText(const std::string& new_path)
    : output_(FolderPart(new_path)), entries_(FolderPart(new_path)) {}

void NewFileText::WriteFrames(std::int32_t start, std::int32_t end, std::string_view rest) {
  // The mark, "{", a number, "}{", a number and "}", the rest, and what the
  // unrolled writer stores past its number.
  char* const begin = output_.BeginLine(lead_.size() + 5 + 2 * 11 + kUnrolledDecimalRoom + rest.size());
  char* out = begin;
  // Guarded because lead_ starts as an empty view whose data pointer may be null, and memcpy from
  // a null pointer is undefined even for zero bytes.
  if (!lead_.empty()) std::memcpy(out, lead_.data(), lead_.size());
  out += lead_.size();
  // Cleared so the mark goes in front of only the first line written.
  lead_ = {};
  *out++ = '{';
  out = WriteDecimalUnrolled(out, start);
  *out++ = '}';
  *out++ = '{';
  out = WriteDecimalUnrolled(out, end);
  *out++ = '}';
  if (!rest.empty()) std::memcpy(out, rest.data(), rest.size());
  out += rest.size();
  // Commits only the bytes actually written, at most what BeginLine reserved.
  output_.CommitLine(static_cast<std::size_t>(out - begin));
}

void NewFileText::Report(std::int64_t number, std::string_view line) { AppendErrorEntry(entries_, number, line); }

Outcome NewFileText::Finish(const std::string& new_path, const RetimeCounts& counts, std::string_view notes,
                            std::string_view head) {
  // Called before SaveNewFile, so whatever it throws stops Finish before the new file is written.
  RefuseNewFileAsReport(entries_, new_path);
  SaveNewFile(output_, new_path, head);
  return TellAndReport(entries_, new_path, [&](std::int64_t errors, const std::string& report_path) {
    return RetimedMessage(new_path == kStandardStream ? kStandardOutputName : new_path, errors, report_path, counts,
                          notes);
  });
}

std::optional<Rate> TimeRate(const RateReading* stated, std::string_view stated_text, std::optional<Rate> fps,
                             std::string& refusal) {
  // A rate from the frame-rate line wins over fps; a stated line without a usable rate falls back
  // to fps.
  if (stated && stated->rate) return stated->rate;
  if (fps) return fps;
  refusal = stated ? RateReason(kRateLineRate, stated_text, *stated) : std::string(kTimeNeedsRateReason);
  return std::nullopt;
}

std::string InputEndNote(LineReader& reader) {
  const std::optional<LineReader::CtrlZEnd> end = reader.EndedAtCtrlZ();
  // A Ctrl-Z with nothing after it gives no note.
  return end && end->after != 0 ? CtrlZNote(end->at, end->after) : std::string();
}

}  // namespace krel::detail
