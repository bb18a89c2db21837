// Reading a command's arguments and options.
#include "command_line.h"

#include "krel/decimal_number.h"
#include "krel/frame_number.h"
#include "krel/messages.h"

namespace krel::cli {

// Reading starts at argv[2], because argv[1] is the command name that RunTimingCommand matched.
CommandLine Parse(const Command& command, int argc, char** argv) {
  CommandLine line;
  bool options_ended = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Words not starting with "--" are arguments, so "-" and a negative offset such as "-150" are
    // arguments. Everything after "--" is an argument too.
    if (options_ended || arg.size() < 2 || arg.substr(0, 2) != "--") {
      line.arguments.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    // The name runs from after "--" up to the first "=", or to the end when there is none.
    const std::string name(arg.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2));
    bool known = false, takes_value = false;
    for (std::string_view option : command.options) {
      takes_value = option.back() == '=';
      // The bool takes_value counts as 1, so a trailing "=" is dropped before comparing: "fps="
      // matches "fps".
      if (option.substr(0, option.size() - takes_value) == name) {
        known = true;
        break;
      }
    }
    if (!known) return line.problem = "unknown option --" + name, line;
    // A repeated option is refused, whatever the values.
    if (line.Option(name)) return line.problem = "--" + name + " given twice", line;
    std::string value;
    if (equals != std::string_view::npos) {
      if (!takes_value) return line.problem = "--" + name + " takes no value", line;
      value = arg.substr(equals + 1);
    } else if (takes_value) {
      if (i + 1 >= argc) return line.problem = "--" + name + " needs a value", line;
      // The value is the next word as it stands, even one starting with "--".
      value = argv[++i];
    }
    line.options.emplace_back(name, value);
  }
  // The argument count is checked only after every word is read, so an option problem returned
  // earlier is the one told.
  if (line.arguments.size() != command.arguments)
    line.problem = std::string(command.name) + " takes " + std::to_string(command.arguments) +
                   (command.arguments == 1 ? " argument" : " arguments") + " besides its options";
  return line;
}

std::optional<std::int32_t> ParseOffset(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // The most negative offset has one more than the largest frame number.
  const std::optional<std::uint64_t> magnitude = ParseDigits(text, std::uint64_t{kMaxFrameNumber} + negative);
  if (!magnitude) return std::nullopt;
  const auto value = static_cast<std::int64_t>(*magnitude);
  // The magnitude is at most one above the largest frame number, so the negated value still fits
  // 32 bits.
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<Rate> ReadRateArgument(const char* what, const std::string& text, std::string& problem,
                                     const char* shape_tail) {
  const RateReading reading = ReadRate(text);
  if (!reading.rate)
    problem = RateReason(what, text, reading) + (reading.problem == RateProblem::NotARate ? shape_tail : "");
  return reading.rate;
}

}  // namespace krel::cli
