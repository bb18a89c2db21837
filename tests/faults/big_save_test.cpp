// A save of more than 2 GiB, more than one write call can store: it goes on
// until the whole text is on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "krel/line_list.h"
#include "temp_dir.h"

namespace krel {
namespace {

TEST(BigSave, MoreThanTwoGibibytesAreAllStored) {
  constexpr std::size_t kMebibyte = std::size_t{1} << 20;
  constexpr std::size_t kLines = 2048 + 16;  // each a mebibyte with its CR LF
  auto line_of = [](std::size_t i) { return std::string(kMebibyte - 2, static_cast<char>('a' + i % 26)); };

  LineList list;
  for (std::size_t i = 0; i < kLines; ++i) list.Append(line_of(i));
  test::TempDir dir;
  const std::string path = dir.Path("big.sub");
  SaveLineList(list, path);

  ASSERT_EQ(std::filesystem::file_size(path), kLines * kMebibyte);
  std::ifstream in(path, std::ios::binary);
  std::string chunk(kMebibyte, '\0');
  for (std::size_t i = 0; i < kLines; ++i) {
    ASSERT_TRUE(in.read(chunk.data(), static_cast<std::streamsize>(kMebibyte)));
    ASSERT_TRUE(chunk == line_of(i) + "\r\n") << "mebibyte " << i << " differs";
  }
}

}  // namespace
}  // namespace krel
