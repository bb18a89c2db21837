// Forked children that hand a text back through a pipe.
#include "child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "krel/failures.h"

namespace krel::test {

// Runs body in a forked child and returns the text it sent back; a failed pipe or fork gives "no
// pipe" or "no fork" instead.
std::string InChild(const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    close(pipe_ends[0]);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("exception: ") + e.what();
    }
    std::size_t done = 0;
    // write may store fewer bytes than asked, so this loops; a failed write stops early and the
    // parent gets a shortened text.
    while (done < text.size()) {
      ssize_t put = write(pipe_ends[1], text.data() + done, text.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    _exit(0);  // no exit handlers, no test framework teardown in the child
  }
  // Closing the parent's write end lets read return 0 once the child exits; otherwise the loop
  // never ends.
  close(pipe_ends[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  int status = 0;
  // Retries on EINTR until the child's real status is collected.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return text + "[child killed by signal " + std::to_string(WTERMSIG(status)) + "]";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return text + "[child failed]";
  return text;
}

}  // namespace krel::test
