// Byte helpers for tests: string literals that keep their NULs, whole-file reads and writes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace krel::test {

// The bytes of a literal, embedded NULs included: Bytes("a\0b" "\r\n") is 5 bytes.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// The whole content of a file, byte for byte; throws when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Makes or replaces the file with exactly these bytes; throws on failure.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace krel::test
