// Spawns krel-cli with its output in temporary files.
#include "run_cli.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>

#include "temp_dir.h"

// posix_spawn takes the environment explicitly; passing the parent's environ lets the child, and
// bash's PATH lookup of timeout, mkfifo or jq, see the test's own environment.
extern char** environ;

namespace krel::test {

namespace {

// Runs argv with the three standard streams set up, waits and captures.
CliRun Spawn(std::vector<std::string> owned, const std::string& stdout_path, const std::string& stdin_path) {
  // The out and err files live in a temporary directory of this call, so two runs never read each
  // other's capture.
  TempDir capture;
  std::string out_path = stdout_path.empty() ? capture.Path("out") : stdout_path;
  std::string err_path = capture.Path("err");

  // argv points into the strings of owned, which is taken by value so that they stay alive until
  // posix_spawn has copied them.
  std::vector<char*> argv;
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input defaults to /dev/null, so a child that reads it meets end of file at once
  // instead of waiting on the test's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.empty() ? "/dev/null" : stdin_path.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = -1;
  int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + owned[0]);

  int status = 0;
  // A signal during the wait is retried, not taken as the child's end.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  CliRun run;
  // A child killed by a signal gets -1, which equals none of the exit status constants.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // With a given stdout_path the output went there, not to the capture, so out stays empty.
  if (stdout_path.empty()) run.out = capture.Read("out");
  run.err = capture.Read("err");
  return run;
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::string& stdout_path,
              const std::string& stdin_path) {
  std::vector<std::string> owned = {KREL_CLI_PATH};
  owned.insert(owned.end(), args.begin(), args.end());
  return Spawn(std::move(owned), stdout_path, stdin_path);
}

CliRun RunShell(const std::string& script) {
  // timeout cannot run a shell function, so the script gets the path in $krel_cli as well as a
  // krel-cli function that calls it.
  return Spawn({"/bin/bash", "-c", "krel_cli='" KREL_CLI_PATH "'; krel-cli() { \"$krel_cli\" \"$@\"; }\n" + script},
               "", "");
}

void ExpectUsageErrors(const std::vector<Args>& cases, const std::string& usage_line) {
  for (const Args& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    CliRun run = RunCli(args);
    EXPECT_EQ(run.status, kUsage);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(usage_line), std::string::npos) << run.err;
  }
}

}  // namespace krel::test
