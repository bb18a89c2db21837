// Reading a timing command's arguments and options.
#include "command_line.h"

namespace krel::cli {

CommandLine Parse(const Command& command, int argc, char** argv) {
  CommandLine line;
  bool options_ended = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || arg.size() < 2 || arg.substr(0, 2) != "--") {
      line.arguments.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name(arg.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2));
    bool known = false, takes_value = false;
    for (std::string_view option : command.options) {
      takes_value = option.back() == '=';
      if (option.substr(0, option.size() - takes_value) == name) {
        known = true;
        break;
      }
    }
    if (!known) return line.problem = "unknown option --" + name, line;
    if (line.Option(name)) return line.problem = "--" + name + " given twice", line;
    std::string value;
    if (equals != std::string_view::npos) {
      if (!takes_value) return line.problem = "--" + name + " takes no value", line;
      value = arg.substr(equals + 1);
    } else if (takes_value) {
      if (i + 1 >= argc) return line.problem = "--" + name + " needs a value", line;
      value = argv[++i];
    }
    line.options.emplace_back(name, value);
  }
  if (line.arguments.size() != command.arguments)
    line.problem = std::string(command.name) + " takes " + std::to_string(command.arguments) +
                   (command.arguments == 1 ? " argument" : " arguments") + " besides its options";
  return line;
}

}  // namespace krel::cli
