// The failures of file operations: exceptions whose what() is the exact text
// that the user is shown.
#pragma once

#include <cstddef>
#include <cstdint>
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
// system error code (krel/system_codes.h).
class EInOutError : public EFailure {
 public:
  explicit EInOutError(int code);
  // The same failure of a standard stream, which the text names (StreamErrorMessage).
  EInOutError(int code, std::string_view stream);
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

// A line longer than its reader takes (LineReader::LimitLines): "line %d is
// longer than the %d bytes a line may hold", or "line %d of the reference
// ..." when of names the file. A command refuses its run with it.
class ELineTooLong : public EFailure {
 public:
  ELineTooLong(std::int64_t line, std::size_t longest, std::string_view of = {});
  std::int64_t line() const noexcept { return line_; }
  std::size_t longest() const noexcept { return longest_; }

 private:
  std::int64_t line_;
  std::size_t longest_;
};

}  // namespace krel
