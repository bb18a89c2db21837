// Printable bytes for the fuzz targets; folders and whole-file reads and
// writes come from the tests' support library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace krel::fuzz {

// A printable form of bytes, for the messages of a failed property.
std::string Escaped(std::string_view bytes, std::size_t limit = 200);

}  // namespace krel::fuzz
