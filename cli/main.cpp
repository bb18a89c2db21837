// krel-cli: the commands of Krel for scripts and batch work.
//
//   krel-cli check ORIGINAL [NEW]
//   krel-cli generate ORIGINAL NEW OFFSET
//   krel-cli shift | fps | sync | info | align | tidy | convert ...
//                                            (the timing commands, commands.cpp)
//
// Exit status: 0 a message (on standard output), 1 a failure (on standard
// error, as the error box would show it), 2 refused, 64 a wrong command line.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "command_line.h"
#include "commands.h"
#include "krel/failures.h"
#include "krel/frame_shift.h"
#include "krel/integrity.h"
#include "krel/messages.h"
#include "media_helper.h"
#include "present.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace krel::cli {
namespace {

constexpr const char* kUsageText =
    "Usage: krel-cli check ORIGINAL [NEW]\n"
    "       krel-cli generate ORIGINAL NEW OFFSET\n"
    "       krel-cli --help | --version\n"
    "\n"
    "check     tests every line of ORIGINAL and reports the malformed ones by\n"
    "          number in krel_err.txt, in the folder of NEW.\n"
    "generate  writes NEW with every well-formed line of ORIGINAL shifted by\n"
    "          OFFSET frames (a signed whole number, such as 25 or -150) and\n"
    "          reports the malformed lines in krel_err.txt beside NEW.\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 refused (an empty path or OFFSET 0),\n"
    "64 wrong command line.\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "krel-cli: %s\n%s", problem, kUsageText);
  return kUsage;
}

// Without a command known, the usage of every command.
int UsageOfAll(const char* problem) {
  std::fprintf(stderr, "krel-cli: %s\n%s\n%s", problem, kUsageText, TimingUsageText().c_str());
  return kUsage;
}

int Run(int argc, char** argv) {
  if (argc < 2) return UsageOfAll("no command given");
  std::string_view command = argv[1];
  if (argc == 2 && command == "--help") {
    std::fputs(kUsageText, stdout);
    std::fputs(TimingHelp().c_str(), stdout);
    // A text longer than the stream's buffer fails in fputs already, which only marks the stream.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kMessage : kFailure;
  }
  if (argc == 2 && command == "--version") {
    std::printf("krel-cli %s\n", KREL_VERSION);
    return std::fflush(stdout) == 0 ? kMessage : kFailure;
  }
  if (command == "check") {
    if (argc != 3 && argc != 4) return Usage("check takes ORIGINAL and an optional NEW");
    return Present(krel::CheckIntegrity(argv[2], argc == 4 ? argv[3] : ""), stdout);
  }
  if (command == "generate") {
    if (argc != 5) return Usage("generate takes ORIGINAL, NEW and OFFSET");
    std::optional<std::int32_t> offset = ParseOffset(argv[4]);
    if (!offset) return Usage(kOffsetProblem);
    return Present(krel::Generate(argv[2], argv[3], *offset), stdout);
  }
  if (std::optional<int> status = RunTimingCommand(argc, argv)) return *status;
  return UsageOfAll("unknown command");
}

}  // namespace
}  // namespace krel::cli

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#else
  // A file-size limit then shows as a short write, "Stream write error".
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  krel::cli::RememberCommandLine(argv);
  try {
    return krel::cli::Run(argc, argv);
  } catch (const krel::ELineTooLong& refused) {  // a limit of the reading, not a fault of the system
    return krel::cli::Present(krel::Outcome::RefusedBecause(refused.what()), stdout);
  } catch (const krel::EFailure& failure) {
    return krel::cli::Failure(failure.what());
  } catch (const std::bad_alloc&) {
    return krel::cli::Failure(krel::kOutOfMemoryMessage);
  }
}
