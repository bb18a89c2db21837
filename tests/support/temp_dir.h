// A fresh folder for one test, removed with everything in it when the test ends,
// and a scope that moves the current directory and moves it back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace krel::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  // The path of name inside the folder, as the core takes paths.
  std::string Path(std::string_view name) const { return (path_ / name).string(); }
  // Makes the file name with exactly these bytes and gives its path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  void Clear() const;  // removes everything inside, for a folder used again

 private:
  std::filesystem::path path_;
};

class CurrentDirScope {
 public:
  explicit CurrentDirScope(const std::filesystem::path& dir);
  ~CurrentDirScope();
  CurrentDirScope(const CurrentDirScope&) = delete;
  CurrentDirScope& operator=(const CurrentDirScope&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace krel::test
