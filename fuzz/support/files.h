// Folder contents and printable bytes for the fuzz targets; temporary folders
// and whole-file reads and writes come from the tests' support library.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace krel::fuzz {

// Every file in folder, by name, with its bytes.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder);

// A printable form of bytes, for the messages of a failed property.
std::string Escaped(std::string_view bytes, std::size_t limit = 200);

}  // namespace krel::fuzz
