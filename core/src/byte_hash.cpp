// The byte hash: four lanes over 32-byte stripes, the tail mixed in at the end.
#include "krel/byte_hash.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace krel {
namespace {

// The five 64-bit multipliers that the rounds, the merges, the tail steps and the final mix share.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

// Little-endian words, whatever the processor.
std::uint64_t Word64(const unsigned char* p) noexcept {
  std::uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    // Built from byte 7 down to byte 0, so p[0] lands in the low byte, the same value memcpy gives
    // on a little-endian processor.
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  }
  return v;
}
std::uint32_t Word32(const unsigned char* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Adds the scaled word, rotates by 31 and multiplies; with a zero lane it also scrambles single
// lanes in Merge and tail words in Value.
std::uint64_t Round(std::uint64_t lane, std::uint64_t word) noexcept {
  lane += word * kPrime2;
  return std::rotl(lane, 31) * kPrime1;
}

std::uint64_t Merge(std::uint64_t hash, std::uint64_t lane) noexcept {
  hash ^= Round(0, lane);
  return hash * kPrime1 + kPrime4;
}

void Stripe(std::uint64_t (&lanes)[4], const unsigned char* p) noexcept {
  lanes[0] = Round(lanes[0], Word64(p));
  lanes[1] = Round(lanes[1], Word64(p + 8));
  lanes[2] = Round(lanes[2], Word64(p + 16));
  lanes[3] = Round(lanes[3], Word64(p + 24));
}

}  // namespace

void ByteHash::Add(const char* bytes, std::size_t size) noexcept {
  // Empty input changes nothing, not even the lane seeds.
  if (size == 0) return;
  if (!started_) {
    lanes_[0] = kPrime1 + kPrime2;
    lanes_[1] = kPrime2;
    lanes_[2] = 0;
    lanes_[3] = 0 - kPrime1;
    started_ = true;
  }
  total_ += size;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* const end = p + size;
  // Bytes held from earlier calls are topped up to a whole stripe first; e.g. Add of 10 bytes then
  // of 30 holds 10, takes 22 to finish a stripe, hashes it, and holds the last 8.
  if (held_size_ != 0) {
    const std::size_t take = std::min(kStripe - held_size_, size);
    std::memcpy(held_ + held_size_, p, take);
    held_size_ += take;
    p += take;
    if (held_size_ < kStripe) return;
    Stripe(lanes_, held_);
    held_size_ = 0;
  }
  for (; end - p >= static_cast<std::ptrdiff_t>(kStripe); p += kStripe) Stripe(lanes_, p);
  held_size_ = static_cast<std::size_t>(end - p);
  std::memcpy(held_, p, held_size_);
}

std::uint64_t ByteHash::Value() const noexcept {
  std::uint64_t hash;
  // Below one stripe no stripe ever ran and held_ has every byte, so the lanes are ignored and
  // kPrime5 starts the hash.
  if (total_ >= kStripe) {
    hash = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) + std::rotl(lanes_[3], 18);
    for (const std::uint64_t lane : lanes_) hash = Merge(hash, lane);
  } else {
    hash = kPrime5;
  }
  // Value reads the state without changing it, so it may be taken mid-stream and Add continued.
  hash += total_;
  const unsigned char* p = held_;
  std::size_t left = held_size_;
  // The held tail goes in 8 bytes, then 4, then one at a time; e.g. 13 held bytes take one 8-byte
  // word, one 4-byte word and one single byte.
  for (; left >= 8; p += 8, left -= 8) hash = std::rotl(hash ^ Round(0, Word64(p)), 27) * kPrime1 + kPrime4;
  if (left >= 4) {
    hash = std::rotl(hash ^ (std::uint64_t{Word32(p)} * kPrime1), 23) * kPrime2 + kPrime3;
    p += 4;
    left -= 4;
  }
  for (; left > 0; ++p, --left) hash = std::rotl(hash ^ (std::uint64_t{*p} * kPrime5), 11) * kPrime1;
  // Shifts and multiplies that spread every bit over the whole result.
  hash ^= hash >> 33;
  hash *= kPrime2;
  hash ^= hash >> 29;
  hash *= kPrime3;
  hash ^= hash >> 32;
  return hash;
}

}  // namespace krel
