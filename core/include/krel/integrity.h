// The integrity check and the error report that both commands write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "krel/line_list.h"
#include "krel/outcome.h"

namespace krel {

// The name of the error report, placed in the folder of the new path.
inline constexpr std::string_view kErrorReportName = "krel_err.txt";

// "Line %d: %s": the line number and the line exactly as read.
std::string FormatErrorEntry(std::int64_t line_number, std::string_view line);
// The same entry appended to an entry list, without a string of its own.
void AppendErrorEntry(LineList& entries, std::int64_t line_number, std::string_view line);

// The folder part of the new path followed by "krel_err.txt".
std::string ErrorReportPath(std::string_view new_path);

// Saves the entries to the report path; throws EFCreateError or EWriteError.
void WriteErrorReport(const LineList& entries, const std::string& report_path);

// Reads the original file, tests every line with the line rule and reports
// the malformed ones by number, in the message and, when there are any, in
// the error report beside the new path. Refused when the original path is
// empty; throws the file failures.
Outcome CheckIntegrity(const std::string& original_path, const std::string& new_path);

}  // namespace krel
