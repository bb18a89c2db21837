// The integrity check and the error report.
#include "krel/integrity.h"

#include <cstring>

#include "decimal.h"
#include "krel/line_reader.h"
#include "krel/line_rule.h"
#include "krel/messages.h"
#include "krel/paths.h"
#include "numbered_lines.h"
#include "run_end.h"

namespace krel {
namespace {

// "Line %d: ", the part of an entry before the line, written into room.
constexpr std::size_t kEntryPrefixRoom = 7 + detail::kMaxDecimal;

std::string_view EntryPrefix(char (&room)[kEntryPrefixRoom], std::int64_t line_number) noexcept {
  std::memcpy(room, "Line ", 5);
  char* end = detail::WriteDecimal(room + 5, line_number);
  *end++ = ':';
  *end++ = ' ';
  return {room, static_cast<std::size_t>(end - room)};
}

}  // namespace

std::string FormatErrorEntry(std::int64_t line_number, std::string_view line) {
  char room[kEntryPrefixRoom];
  // The prefix is copied into the string before room goes out of scope.
  std::string entry(EntryPrefix(room, line_number));
  entry.append(line);
  return entry;
}

void AppendErrorEntry(LineList& entries, std::int64_t line_number, std::string_view line) {
  char room[kEntryPrefixRoom];
  // The prefix and the line go in as two pieces of one list line, so no joined string is built.
  entries.Append({EntryPrefix(room, line_number), line});
}

std::string ErrorReportPath(std::string_view new_path) {
  std::string path(FolderPart(new_path));
  path += kErrorReportName;
  return path;
}

void WriteErrorReport(const LineList& entries, const std::string& report_path) {
  SaveLineList(entries, report_path);
}

// Only the original path must be non-empty, since the new path only names the report's folder.
// Each line that breaks the line rule becomes one entry, and the message either names the
// original's file when there are no errors or gives the error count and the report path.
Outcome CheckIntegrity(const std::string& original_path, const std::string& new_path) {
  if (original_path.empty()) return Outcome::Refused(Refusal::EmptyOriginalPath);
  LineList entries(FolderPart(new_path));  // the report's folder
  LineReader reader(original_path);
  detail::NumberedLines lines(reader, detail::FirstLine::AsItStands);
  while (lines.Next())
    if (!IsValidLine(lines.text())) AppendErrorEntry(entries, lines.number(), lines.text());
  Outcome outcome = detail::TellAndReport(entries, new_path, [&](std::int64_t errors, const std::string& report_path) {
    return errors == 0 ? NoErrorsMessage(FileNamePart(original_path)) : CheckErrorsMessage(errors, report_path);
  });
  // The reader is closed only after the outcome and its report are made.
  reader.Close();
  return outcome;
}

}  // namespace krel
