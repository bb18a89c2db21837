// The command line of a timing command: its arguments and its long options,
// which may stand anywhere after the command name; "--" ends them. And what
// the commands' words read as: offsets and rates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "krel/frame_rate.h"

namespace krel::cli {

struct CommandLine;

// A row of the command table: what the command takes, its synopsis in the
// usage, and what runs it once its line fits.
struct Command {
  const char* name;
  std::size_t arguments;
  std::vector<std::string_view> options;  // a trailing "=" takes a value
  const char* synopsis;                   // "krel-cli NAME ...", its lines ended by '\n'
  int (*run)(const CommandLine& line);
};

struct CommandLine {
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> options;  // name, value
  std::string problem;

  const std::string* Option(std::string_view name) const {
    for (const auto& [option, value] : options)
      if (option == name) return &value;
    return nullptr;
  }
};

// The problem is set when the line does not fit the command.
CommandLine Parse(const Command& command, int argc, char** argv);

// A signed 32-bit decimal: an optional sign, then digits, nothing else.
std::optional<std::int32_t> ParseOffset(std::string_view text);
// What a wrong OFFSET is told.
inline constexpr const char* kOffsetProblem = "OFFSET must be a whole number from -2147483648 to 2147483647";

// A rate typed for what (such as "--fps"); nothing when it cannot be used,
// with the reason in problem, and shape_tail after it for a text that is no
// rate at all.
std::optional<Rate> ReadRateArgument(const char* what, const std::string& text, std::string& problem,
                                     const char* shape_tail = "");

}  // namespace krel::cli
