// The lock holder: a forked child that opens the file, locks it and waits.
#include "held_file.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace krel::test {
namespace {

// The child runs only async-signal-safe calls, since it was forked.
[[noreturn]] void HoldInChild(const char* path, HeldFile::Lock lock, int ready, int release) {
  bool writer = lock == HeldFile::Lock::Write;
  int fd = open(path, writer ? O_RDWR : O_RDONLY);
  struct flock whole {};
  whole.l_type = writer ? F_WRLCK : F_RDLCK;
  whole.l_whence = SEEK_SET;  // l_start, l_len and l_pid 0: the whole file, an OFD lock
  char answer = fd >= 0 && fcntl(fd, F_OFD_SETLK, &whole) == 0 ? '1' : '0';
  if (write(ready, &answer, 1) != 1) _exit(1);
  char ignored;
  while (read(release, &ignored, 1) < 0 && errno == EINTR) {
  }
  _exit(0);
}

}  // namespace

HeldFile::HeldFile(const std::string& path, Lock lock) {
  int ready[2];
  int release[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
  if (pipe(release) != 0) {
    close(ready[0]);
    close(ready[1]);
    throw std::runtime_error("pipe failed");
  }
  child_ = fork();
  if (child_ == 0) {
    close(ready[0]);
    close(release[1]);
    HoldInChild(path.c_str(), lock, ready[1], release[0]);
  }
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char answer = '0';
  ssize_t got;
  do got = read(ready[0], &answer, 1);
  while (got < 0 && errno == EINTR);
  close(ready[0]);
  if (child_ < 0 || got != 1 || answer != '1') {
    Release();
    throw std::runtime_error("the child could not lock " + path);
  }
}

HeldFile::~HeldFile() { Release(); }

void HeldFile::Release() noexcept {
  if (release_ >= 0) close(release_);
  release_ = -1;
  if (child_ > 0) {
    int status;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
}

}  // namespace krel::test
