// Every text that Krel shows the user: the messages of the commands and the
// texts of the failures. Each text is written once, here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krel {

// Failures.
// "File not found", "Invalid filename", "Too many open files",
// "File access denied", or "I/O error %d" for every other code.
std::string InOutErrorMessage(int code);
// "Cannot create file %s", with the path as given.
std::string CreateErrorMessage(std::string_view path);
// The system stored fewer bytes than the text held.
inline constexpr const char* kWriteErrorMessage = "Stream write error";
// What a front end shows when a command runs out of memory (std::bad_alloc),
// the one failure that does not come from a file operation.
inline constexpr const char* kOutOfMemoryMessage = "Out of memory";

// A failure text as the error box shows it: a full stop is appended when the
// text is not empty and its last byte is above '.' (bytes count as unsigned).
std::string ErrorBoxText(std::string_view text);

// Messages of commands that went through.
// "No errors found in %s", with the original's file-name part.
std::string NoErrorsMessage(std::string_view original_name);
// "%d errors found\r\nCheck %s for details", the check's message.
std::string CheckErrorsMessage(std::int64_t errors, std::string_view report_path);
// "%s generated", with the new path, and when lines were malformed
// " (%d errors found)\r\nCheck %s for details.\r\nPlease correct the errors
// and then try again."
std::string GeneratedMessage(std::string_view new_path, std::int64_t errors,
                             std::string_view report_path);

}  // namespace krel
