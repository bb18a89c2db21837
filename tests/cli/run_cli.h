// Runs the real krel-cli executable and captures what it says. POSIX only.
#pragma once

#include <string>
#include <vector>

namespace krel::test {

// krel-cli's exit statuses.
inline constexpr int kMessage = 0, kFailure = 1, kRefused = 2, kUsage = 64;

using Args = std::vector<std::string>;

struct CliRun {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs krel-cli with the arguments, in the current directory, its standard
// output going to stdout_path when one is given (such as /dev/full), its
// standard input read from stdin_path (/dev/null when none is given).
CliRun RunCli(const std::vector<std::string>& args, const std::string& stdout_path = "",
              const std::string& stdin_path = "");

// Runs script with bash in the current directory, where the command
// krel-cli is the executable under test (its path in $krel_cli, for
// timeout): for the streams that only a shell
// sets up (process substitution, a FIFO with a writer, <>, >>, a closed
// descriptor). Its standard input is /dev/null.
CliRun RunShell(const std::string& script);

// Each command line is wrong: exit status 64, nothing on standard output,
// the usage holding usage_line on standard error, and no file NEW made.
void ExpectUsageErrors(const std::vector<Args>& cases, const std::string& usage_line);

}  // namespace krel::test
