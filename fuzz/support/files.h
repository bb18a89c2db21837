// Temporary folders and whole-file helpers for the fuzz targets and the
// fault tests.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace krel::fuzz {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const noexcept { return path_; }
  // With the system's own separator, which is where its paths split.
  std::string File(std::string_view name) const;
  void Clear() const;  // removes everything inside

 private:
  std::string path_;
};

// Throws std::runtime_error when the file cannot be written or read.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// Every file in folder, by name, with its bytes.
std::map<std::string, std::string> FolderContents(const std::string& folder);

// A printable form of bytes, for the messages of a failed property.
std::string Escaped(std::string_view bytes, std::size_t limit = 200);

}  // namespace krel::fuzz
