// Backend folders in the in-memory table: each a folder of its own under "/".
#include <atomic>

#include "backend_folder.h"
#include "krel/memfs.h"

namespace krel::test {

struct BackendFolder::Place {
  std::string path;
};

BackendFolder::BackendFolder() {
  // The atomic counter gives each folder its own name, such as /krel-test-1 and then /krel-test-2,
  // even when folders are made on several threads.
  static std::atomic<unsigned> made{0};
  place_ = std::make_unique<Place>(Place{"/krel-test-" + std::to_string(++made)});
  memfs::MakeFolder(place_->path);
}

BackendFolder::~BackendFolder() { memfs::Remove(place_->path); }

std::string BackendFolder::Path(std::string_view name) const { return place_->path + "/" + std::string(name); }

std::string BackendFolder::Write(std::string_view name, std::string_view bytes) const {
  std::string path = Path(name);
  memfs::PutFile(path, bytes);
  return path;
}

std::string BackendFolder::MakeFolder(std::string_view name) const {
  std::string path = Path(name);
  memfs::MakeFolder(path);
  return path;
}

std::map<std::string, std::string> BackendFolder::Files() const { return memfs::FilesIn(place_->path); }

void BackendFolder::Clear() const {
  // The folder is removed and then made again, so its path still names an empty folder afterwards.
  memfs::Remove(place_->path);
  memfs::MakeFolder(place_->path);
}

void BackendFolder::PutStandardInput(std::string_view bytes) const { memfs::PutStandardInput(bytes); }

std::string BackendFolder::CaptureStandardOutput(const std::function<void()>& command) const {
  // Standard output in memory keeps growing across captures, so only the part added by command is
  // returned: with 5 bytes before and 12 after, the result is bytes 5 to 11.
  const std::size_t before = memfs::GetStandardOutput().size();
  command();
  return memfs::GetStandardOutput().substr(before);
}

}  // namespace krel::test
