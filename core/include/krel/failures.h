// The failures of file operations: exceptions whose what() is the exact text
// that the user is shown.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace krel {

// The common base, so a front end can catch every failure of a command in one place.
class EFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An open, read or close that the system refused; the code is a Windows
// system error code (2 file not found, 3 path not found, 32 sharing violation...).
class EInOutError : public EFailure {
 public:
  explicit EInOutError(int code);
  int code() const noexcept { return code_; }

 private:
  int code_;
};

// A file to be saved could not be created or emptied: "Cannot create file %s".
class EFCreateError : public EFailure {
 public:
  explicit EFCreateError(const std::string& path);
};

// The system stored fewer bytes than the text held: "Stream write error".
class EWriteError : public EFailure {
 public:
  EWriteError();
};

// What a front end shows when a command runs out of memory (std::bad_alloc),
// the one failure that does not come from a file operation.
inline constexpr const char* kOutOfMemoryMessage = "Out of memory";

// The message of an I/O failure code: "File not found", ..., "I/O error %d".
std::string InOutErrorMessage(int code);

// A failure text as the error box shows it: a full stop is appended when the
// text is not empty and its last byte is above '.' (bytes count as unsigned).
std::string ErrorBoxText(std::string_view text);

}  // namespace krel
