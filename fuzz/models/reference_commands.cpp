// The expected effects of CheckIntegrity and Generate.
#include "models/reference_commands.h"

#include "models/reference_reader.h"
#include "models/reference_rule.h"
#include "models/reference_shift.h"

namespace krel::model {
namespace {

// Takes line and its CR LF off the front of text; false when they are not there.
bool TakeLine(std::string_view& text, std::string_view line) {
  // The size test comes first, so both substr calls start inside text. Example: text "ab\r\nc" and
  // line "ab" pass, and 4 bytes go, leaving "c". A line followed by a lone LF, or by nothing,
  // fails.
  if (text.size() < line.size() + 2 || text.substr(0, line.size()) != line ||
      text.substr(line.size(), 2) != "\r\n")
    return false;
  text.remove_prefix(line.size() + 2);
  return true;
}

}  // namespace

std::int64_t ReferenceErrorCount(std::string_view original) {
  // The bool from the model adds 0 or 1 for each line the reference reader splits off.
  std::int64_t errors = 0;
  ForEachReferenceLine(original, [&](std::string_view line) { errors += !ReferenceIsValidLine(line); });
  return errors;
}

std::string FirstUnaccountedLine(std::string_view original,
                                 std::optional<std::string_view> new_file,
                                 std::optional<std::string_view> report, std::int32_t offset) {
  std::string problem;
  // Counts every line of the original from 1, valid or not, so report entries carry the same
  // numbers as the original's lines.
  std::int64_t number = 0;
  std::string_view shifted = new_file.value_or("");
  std::string_view entries = report.value_or("");
  ForEachReferenceLine(original, [&](std::string_view line) {
    ++number;
    // After the first problem the walk only counts, so the message names the earliest line that is
    // out of place.
    if (!problem.empty()) return;
    if (ReferenceIsValidLine(line)) {
      if (new_file && !TakeLine(shifted, ReferenceShiftLine(line, offset)))
        problem = "line " + std::to_string(number) + " is not next in the new file, shifted";
    } else if (report && !TakeLine(entries, "Line " + std::to_string(number) + ": " + std::string(line))) {
      problem = "line " + std::to_string(number) + " is not next in the report";
    }
  });
  // Checked only after the walk: text left in either file is more than the original accounts for.
  if (problem.empty() && !shifted.empty()) problem = "the new file holds more than the shifted lines";
  if (problem.empty() && !entries.empty()) problem = "the report holds more than the malformed lines";
  return problem;
}

std::string ReferenceCheckMessage(std::int64_t errors, std::string_view report_path,
                                  std::string_view original_name) {
  // With no errors the original's name is given. Otherwise the count and the report path are
  // joined by CR LF, with no full stop after "details".
  if (errors == 0) return "No errors found in " + std::string(original_name);
  return std::to_string(errors) + " errors found\r\nCheck " + std::string(report_path) + " for details";
}

std::string ReferenceGenerateMessage(std::string_view new_path, std::int64_t errors,
                                     std::string_view report_path) {
  // Unlike the check message, this one always starts with the new path, and the error part adds
  // two sentences, each closed by a full stop.
  std::string message = std::string(new_path) + " generated";
  if (errors == 0) return message;
  return message + " (" + std::to_string(errors) + " errors found)\r\nCheck " + std::string(report_path) +
         " for details.\r\nPlease correct the errors and then try again.";
}

}  // namespace krel::model
