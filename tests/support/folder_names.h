// The names of the files in a folder, to assert what a failure left on disk.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace krel::test {

inline std::set<std::string> FolderNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace krel::test
