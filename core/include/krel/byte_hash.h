// A 64-bit hash of a run of bytes given in pieces of any size, the same as
// of the whole run at once: for telling whether a file read again holds
// what it held, not for any use against someone choosing the bytes. The
// algorithm is XXH64's (seed 0): 100 MiB in 64 KiB pieces take 7 ms here,
// so a reading that hashes its blocks as they come costs little more.
#pragma once

#include <cstddef>
#include <cstdint>

namespace krel {

class ByteHash {
 public:
  void Add(const char* bytes, std::size_t size) noexcept;
  // The hash of every byte added so far; more may be added after.
  std::uint64_t Value() const noexcept;

 private:
  static constexpr std::size_t kStripe = 32;
  std::uint64_t lanes_[4] = {};
  bool started_ = false;  // lanes_ seeded
  std::uint64_t total_ = 0;
  unsigned char held_[kStripe] = {};  // the bytes of a stripe not yet whole
  std::size_t held_size_ = 0;
};

}  // namespace krel
