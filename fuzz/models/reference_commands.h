// What the two commands must leave behind, worked out with the models.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krel::model {

// The number of lines of the original file that break the line rule.
std::int64_t ReferenceErrorCount(std::string_view original);

// Walks the lines of the original file beside the new file and the report:
// every well-formed line must come next in the new file, shifted, and every
// malformed one next in the report as "Line %d: %s", each with CR LF, and
// nothing else may be left. A file given as nullopt is not walked: the new
// file for the check, the report where it was not written or was replaced.
// Empty when all holds, else what went wrong first.
std::string FirstUnaccountedLine(std::string_view original,
                                 std::optional<std::string_view> new_file,
                                 std::optional<std::string_view> report, std::int32_t offset);

// The messages of the commands that ran to their end.
std::string ReferenceCheckMessage(std::int64_t errors, std::string_view report_path,
                                  std::string_view original_name);
std::string ReferenceGenerateMessage(std::string_view new_path, std::int64_t errors,
                                     std::string_view report_path);

}  // namespace krel::model
