// The integrity check and the error report.
#include "krel/integrity.h"

#include "decimal.h"
#include "krel/line_reader.h"
#include "krel/line_rule.h"
#include "krel/paths.h"

namespace krel {

std::string FormatErrorEntry(std::int64_t line_number, std::string_view line) {
  std::string entry = "Line " + detail::Decimal(line_number) + ": ";
  entry.append(line);
  return entry;
}

void AppendErrorEntry(LineList& entries, std::int64_t line_number, std::string_view line) {
  char number[detail::kMaxDecimal];
  std::string_view digits(number, static_cast<std::size_t>(detail::WriteDecimal(number, line_number) - number));
  entries.Append({"Line ", digits, ": ", line});
}

std::string ErrorReportPath(std::string_view new_path) {
  std::string path(FolderPart(new_path));
  path += kErrorReportName;
  return path;
}

void WriteErrorReport(const LineList& entries, const std::string& report_path) {
  SaveLineList(entries, report_path);
}

Outcome CheckIntegrity(const std::string& original_path, const std::string& new_path) {
  if (original_path.empty()) return Outcome::Refused(Refusal::EmptyOriginalPath);
  LineList entries;
  LineReader reader(original_path);
  std::int64_t line_number = 0;
  while (!reader.AtEnd()) {
    std::string_view line = reader.ReadLine();
    ++line_number;
    if (!IsValidLine(line)) AppendErrorEntry(entries, line_number, line);
  }
  std::string message;
  if (entries.Empty()) {
    message = "No errors found in ";
    message += FileNamePart(original_path);
  } else {
    std::string report_path = ErrorReportPath(new_path);
    message = detail::Decimal(static_cast<std::int64_t>(entries.Count())) + " errors found\r\nCheck " +
              report_path + " for details";
    WriteErrorReport(entries, report_path);
  }
  reader.Close();
  return Outcome::Message(std::move(message));
}

}  // namespace krel
