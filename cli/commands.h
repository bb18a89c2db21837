// krel-cli's timing commands, found by name in one table.
#pragma once

#include <optional>
#include <string>

namespace krel::cli {

// Runs argv[1] when it names a timing command; nothing when it does not.
std::optional<int> RunTimingCommand(int argc, char** argv);

// The part of --help on the timing commands, after the usage of the others.
std::string TimingHelp();
// Their usage, for a wrong command line.
std::string TimingUsageText();
// A wrong command line of a timing command: the problem and their usage.
int TimingUsage(const std::string& problem);

}  // namespace krel::cli
