// A save of more than 2 GiB, more than one write or copy call can store: it
// goes on until the whole text is on disk, from memory or from a scratch file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "krel/line_list.h"
#include "temp_dir.h"

namespace krel {
namespace {

class BigSave : public testing::TestWithParam<bool> {};

TEST_P(BigSave, MoreThanTwoGibibytesAreAllStored) {
  constexpr std::size_t kMebibyte = std::size_t{1} << 20;
  constexpr std::size_t kLines = 2048 + 16;  // each a mebibyte with its CR LF
  auto line_of = [](std::size_t i) { return std::string(kMebibyte - 2, static_cast<char>('a' + i % 26)); };

  test::TempDir dir;
  LineList list = GetParam() ? LineList(dir.path().string() + "/") : LineList();
  for (std::size_t i = 0; i < kLines; ++i) list.Append(line_of(i));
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

INSTANTIATE_TEST_SUITE_P(FromMemoryAndScratch, BigSave, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& row) {
                           return std::string(row.param ? "FromScratchFile" : "FromMemory");
                         });

}  // namespace
}  // namespace krel
