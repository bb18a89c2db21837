// Backend folders on disk: temporary folders.
#include <filesystem>

#include "backend_folder.h"
#include "bytes.h"
#include "temp_dir.h"

namespace krel::test {

struct BackendFolder::Place {
  TempDir dir;
};

BackendFolder::BackendFolder() : place_(std::make_unique<Place>()) {}
BackendFolder::~BackendFolder() = default;

std::string BackendFolder::Path(std::string_view name) const { return place_->dir.Path(name); }

std::string BackendFolder::Write(std::string_view name, std::string_view bytes) const {
  return place_->dir.Write(name, bytes);
}

std::string BackendFolder::MakeFolder(std::string_view name) const {
  std::filesystem::create_directories(place_->dir.path() / name);
  return Path(name);
}

std::map<std::string, std::string> BackendFolder::Files() const {
  std::map<std::string, std::string> files;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(place_->dir.path()))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  return files;
}

void BackendFolder::Clear() const { place_->dir.Clear(); }

}  // namespace krel::test
