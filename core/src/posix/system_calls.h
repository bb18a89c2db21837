// What every POSIX call of the backend shares: the retry after a signal, the
// largest piece one call moves, and the owner of a descriptor.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace krel::sys {

// A call that a signal interrupted before it did anything is made again.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  decltype(call()) result;
  do result = call();
  while (result < 0 && errno == EINTR);
  return result;
}

// Linux moves at most about 2 GiB a call; larger sizes go in pieces.
inline constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

// A descriptor closed when its owner goes, unless released first: the
// refusals on the way to a usable file then need no close of their own.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  int release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace krel::sys
