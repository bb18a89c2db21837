// The texts that Krel shows.
#include "krel/messages.h"

#include "decimal.h"
#include "krel/system_codes.h"

namespace krel {
namespace {

// "%d errors found": the count is written this way for 1 too.
std::string ErrorsFound(std::int64_t errors) { return detail::Decimal(errors) + " errors found"; }

std::string CheckForDetails(std::string_view report_path) {
  std::string text = "Check ";
  text.append(report_path);
  text += " for details";
  return text;
}

}  // namespace

std::string InOutErrorMessage(int code) {
  switch (code) {
    case code::kFileNotFound: return "File not found";
    case code::kPathNotFound: return "Invalid filename";
    case code::kTooManyOpenFiles: return "Too many open files";
    case code::kAccessDenied: return "File access denied";
    default: return "I/O error " + detail::Decimal(code);
  }
}

std::string CreateErrorMessage(std::string_view path) {
  std::string text = "Cannot create file ";
  text.append(path);
  return text;
}

std::string ErrorBoxText(std::string_view text) {
  std::string shown(text);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

std::string NoErrorsMessage(std::string_view original_name) {
  std::string text = "No errors found in ";
  text.append(original_name);
  return text;
}

std::string CheckErrorsMessage(std::int64_t errors, std::string_view report_path) {
  return ErrorsFound(errors) + "\r\n" + CheckForDetails(report_path);
}

std::string GeneratedMessage(std::string_view new_path, std::int64_t errors,
                             std::string_view report_path) {
  std::string text(new_path);
  text += " generated";
  if (errors == 0) return text;
  return text + " (" + ErrorsFound(errors) + ")\r\n" + CheckForDetails(report_path) +
         ".\r\nPlease correct the errors and then try again.";
}

}  // namespace krel
