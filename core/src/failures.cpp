// The failures and their message texts.
#include "krel/failures.h"

namespace krel {

std::string InOutErrorMessage(int code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    default: return "I/O error " + std::to_string(code);
  }
}

EInOutError::EInOutError(int code) : EFailure(InOutErrorMessage(code)), code_(code) {}

EFCreateError::EFCreateError(const std::string& path) : EFailure("Cannot create file " + path) {}

EWriteError::EWriteError() : EFailure("Stream write error") {}

std::string ErrorBoxText(std::string_view text) {
  std::string shown(text);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

}  // namespace krel
