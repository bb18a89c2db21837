// The registry of files open for reading. The program is single-threaded, but
// a lock keeps the registry sound should a second thread ever open files.
#include "posix/open_readers.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace krel::sys {
namespace {

// One registered file: the descriptor that reads it, and the device and inode that identify it. Is
// compares only those two, so two descriptors of one file match alike.
struct Reader {
  int fd;  // kStandardOutput for the standard output remembered
  dev_t device;
  ino_t inode;
  bool Is(const struct stat& st) const noexcept { return device == st.st_dev && inode == st.st_ino; }
};

// Descriptors are never negative, so this entry cannot be mistaken for a real reader's.
constexpr int kStandardOutput = -1;

std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}

std::vector<Reader>& Readers() {
  static std::vector<Reader> readers;
  return readers;
}

}  // namespace

void RememberReader(int fd, const struct stat& st) {
  std::lock_guard<std::mutex> hold(Guard());
  Readers().push_back({fd, st.st_dev, st.st_ino});
}

void RememberStandardOutput(const struct stat& st) {
  std::lock_guard<std::mutex> hold(Guard());
  std::vector<Reader>& readers = Readers();
  // Repeated calls for the same file add no second entry.
  if (std::none_of(readers.begin(), readers.end(),
                   [&st](const Reader& r) { return r.fd == kStandardOutput && r.Is(st); }))
    readers.push_back({kStandardOutput, st.st_dev, st.st_ino});
}

void ForgetReader(int fd) noexcept {
  std::lock_guard<std::mutex> hold(Guard());
  std::vector<Reader>& readers = Readers();
  // Removes every entry with this number; the standard output entry stays unless -1 is passed.
  readers.erase(std::remove_if(readers.begin(), readers.end(), [fd](const Reader& r) { return r.fd == fd; }),
                readers.end());
}

bool IsHeldByReader(const struct stat& st) noexcept {
  std::lock_guard<std::mutex> hold(Guard());
  const std::vector<Reader>& readers = Readers();
  // Any entry counts here, the standard output one included.
  return std::any_of(readers.begin(), readers.end(), [&st](const Reader& r) { return r.Is(st); });
}

bool IsReadHere(int fd, const struct stat& st, bool identity) noexcept {
  std::lock_guard<std::mutex> hold(Guard());
  const std::vector<Reader>& readers = Readers();
  return std::any_of(readers.begin(), readers.end(), [&](const Reader& r) {
    // The standard output entry is skipped. A matching number alone suffices, even when identity
    // is false.
    return r.fd != kStandardOutput && (r.fd == fd || (identity && r.Is(st)));
  });
}

}  // namespace krel::sys
