// What the two halves of krel-cli share: the exit statuses, the presenting
// of an outcome, and the timing commands (shift, fps, sync, info).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "krel/frame_rate.h"
#include "krel/outcome.h"
#include "krel/retime.h"

namespace krel::cli {

inline constexpr int kMessage = 0;
inline constexpr int kFailure = 1;
inline constexpr int kRefused = 2;
inline constexpr int kUsage = 64;

// The part of --help on the timing commands, after the usage of the others.
extern const char* const kTimingHelp;
// Their usage, for a wrong command line.
extern const char* const kTimingUsage;

// A signed 32-bit decimal: an optional sign, then digits, nothing else.
std::optional<std::int32_t> ParseOffset(std::string_view text);
// What a wrong OFFSET is told.
inline constexpr const char* kOffsetProblem = "OFFSET must be a whole number from -2147483648 to 2147483647";

// A wrong command line of a timing command: the problem and their usage.
int TimingUsage(const std::string& problem);
// A rate typed for what (such as "--fps"); nothing when it cannot be used,
// with the reason in problem, and shape_tail after it for a text that is no
// rate at all.
std::optional<Rate> ReadRateArgument(const char* what, const std::string& text, std::string& problem,
                                     const char* shape_tail = "");
// The message goes to standard error when the new file takes standard output.
inline std::FILE* MessageStream(const std::string& new_path) {
  return new_path == kStandardStream ? stderr : stdout;
}

// A failure as the error box would show it, on standard error.
int Failure(std::string_view text);
// A refusal on standard error, or the message on to.
int Present(const Outcome& outcome, std::FILE* to);

// Runs argv[1] when it names a timing command; nothing when it does not.
std::optional<int> RunTimingCommand(int argc, char** argv);

}  // namespace krel::cli
