// A fresh folder in the file store that the program's core is linked with:
// a temporary folder on disk with krel_core (library krel_test_disk_folder),
// a folder of the in-memory table with krel_core_memfs
// (krel_test_memory_folder). Code written against it runs on either.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace krel::test {

class BackendFolder {
 public:
  BackendFolder();
  ~BackendFolder();
  BackendFolder(const BackendFolder&) = delete;
  BackendFolder& operator=(const BackendFolder&) = delete;

  // The path of name inside the folder, as the core takes paths.
  std::string Path(std::string_view name) const;
  // Makes the file name with exactly these bytes and gives its path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  // Makes the folder name inside and gives its path.
  std::string MakeFolder(std::string_view name) const;
  // Every file directly inside the folder, by name, with its bytes.
  std::map<std::string, std::string> Files() const;
  // Removes everything inside, for a folder used again.
  void Clear() const;

  // What the core reads as standard input from now on: a file outside the
  // folder on disk, a stream in memory.
  void PutStandardInput(std::string_view bytes) const;
  // Runs command and gives what the core wrote to standard output meanwhile.
  std::string CaptureStandardOutput(const std::function<void()>& command) const;

 private:
  struct Place;
  std::unique_ptr<Place> place_;
};

}  // namespace krel::test
