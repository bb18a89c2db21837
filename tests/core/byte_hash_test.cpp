// The byte hash: the values of the algorithm it follows, the same value
// however the bytes are cut into pieces (a file's blocks fall where its
// reads end), and another value for any one byte changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "krel/byte_hash.h"

namespace krel {
namespace {

std::uint64_t HashInPieces(std::string_view bytes, std::size_t piece) {
  ByteHash hash;
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    hash.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
  return hash.Value();
}

TEST(ByteHash, GivesTheAlgorithmsValues) {
  const struct {
    std::string_view bytes;
    std::uint64_t value;
  } table[] = {
      {"", 0xEF46DB3751D8E999},
      {"a", 0xD24EC4F1A98C6E5B},
      {"abc", 0x44BC2CF5AD770999},
      {"0123456789abcdef0123456789abcdefXYZ", 0x654F6A2B39E4D8C1},  // a stripe and a tail
  };
  for (const auto& row : table) EXPECT_EQ(HashInPieces(row.bytes, 64), row.value) << row.bytes;
}

TEST(ByteHash, IsTheSameInPiecesOfAnySizeAndTellsEveryByte) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>('!' + (i * 37) % 90);
  const std::uint64_t whole = HashInPieces(text, text.size());
  for (const std::size_t piece : {1U, 3U, 7U, 8U, 31U, 32U, 33U, 64U, 299U}) EXPECT_EQ(HashInPieces(text, piece), whole) << piece;
  ByteHash more;  // read on after a value was asked for
  more.Add(text.data(), 100);
  EXPECT_NE(more.Value(), whole);
  more.Add(text.data() + 100, text.size() - 100);
  EXPECT_EQ(more.Value(), whole);
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string changed = text;
    changed[at] = static_cast<char>(changed[at] ^ 1);
    EXPECT_NE(HashInPieces(changed, 7), whole) << at;
  }
  EXPECT_NE(HashInPieces(text + '\0', 7), whole);  // a byte more, even a zero
}

}  // namespace
}  // namespace krel
