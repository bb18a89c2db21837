// The new file and the report of the timing commands.
#include "new_file.h"

#include "krel/integrity.h"
#include "krel/paths.h"
#include "krel/retime.h"
#include "original_file.h"

namespace krel::detail {

NewFileText::NewFileText(const std::string& new_path)
    : output_(FolderPart(new_path)), entries_(FolderPart(new_path)) {}

void NewFileText::Write(std::initializer_list<std::string_view> pieces) {
  std::string_view parts[7];  // the mark and at most six pieces
  std::size_t n = 0;
  parts[n++] = lead_;
  for (std::string_view piece : pieces) parts[n++] = piece;
  output_.Append({parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]});
  lead_ = {};
}

void NewFileText::Report(std::int64_t number, std::string_view line) { AppendErrorEntry(entries_, number, line); }

Outcome NewFileText::Finish(const std::string& new_path, const RetimeCounts& counts, std::string_view notes,
                            std::string_view head) {
  SaveNewFile(output_, new_path, head);
  const auto errors = static_cast<std::int64_t>(entries_.Count());
  std::string report_path = errors == 0 ? std::string() : ErrorReportPath(new_path);
  std::string message =
      RetimedMessage(new_path == kStandardStream ? kStandardOutputName : new_path, errors, report_path, counts, notes);
  if (errors != 0) WriteErrorReport(entries_, report_path);
  return Outcome::Message(std::move(message));
}

std::optional<Rate> TimeRate(const RateReading* stated, std::string_view stated_text, std::optional<Rate> fps,
                             std::string& refusal) {
  if (stated && stated->rate) return stated->rate;
  if (fps) return fps;
  refusal = stated ? RateReason(kRateLineRate, stated_text, *stated) : std::string(kTimeNeedsRateReason);
  return std::nullopt;
}

std::string InputEndNote(LineReader& reader) {
  const std::optional<LineReader::CtrlZEnd> end = reader.EndedAtCtrlZ();
  return end && end->after != 0 ? CtrlZNote(end->at, end->after) : std::string();
}

}  // namespace krel::detail
