// The command line of a timing command: its arguments and its long options,
// which may stand anywhere after the command name; "--" ends them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace krel::cli {

struct Command {
  const char* name;
  std::size_t arguments;
  std::vector<std::string_view> options;  // a trailing "=" takes a value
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

}  // namespace krel::cli
