// Whole-file reads and writes for tests.
#include "bytes.h"

#include <fstream>
#include <stdexcept>

namespace krel::test {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // When opening fails the size is 0 and the stream stays failed, so the check below throws; an
  // empty file reads as 0 bytes without an error.
  std::string bytes(in ? static_cast<std::size_t>(std::filesystem::file_size(path)) : 0, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is closed before it is checked, so a failure while flushing on close also throws.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace krel::test
