// How every command of krel-cli ends: its exit status, and its outcome told
// on the right stream.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "krel/line_reader.h"
#include "krel/outcome.h"

namespace krel::cli {

// 0 a message (on standard output), 1 a failure (on standard error, as the
// error box would show it), 2 refused, 64 a wrong command line.
inline constexpr int kMessage = 0;
inline constexpr int kFailure = 1;
inline constexpr int kRefused = 2;
inline constexpr int kUsage = 64;

// A failure as the error box would show it, on standard error.
int Failure(std::string_view text);
// A refusal on standard error, or the message on to.
int Present(const Outcome& outcome, std::FILE* to);
// The message goes to standard error when the new file takes standard output.
inline std::FILE* MessageStream(const std::string& new_path) {
  return new_path == kStandardStream ? stderr : stdout;
}

}  // namespace krel::cli
