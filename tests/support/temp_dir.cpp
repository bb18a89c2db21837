// Temporary folders and current-directory scopes for tests.
#include "temp_dir.h"

#include "bytes.h"

#include <random>
#include <system_error>

namespace krel::test {

// create_directory throws on errors other than an existing name, so the loop only retries a taken
// name.
TempDir::TempDir() {
  std::random_device random;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  // create_directory is false when the name is taken: draw another.
  do path_ = base / ("krel-test-" + std::to_string(random()));
  while (!std::filesystem::create_directory(path_));
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
  WriteFile(path_ / name, bytes);
  return Path(name);
}

std::string TempDir::Read(std::string_view name) const { return ReadFile(path_ / name); }

bool TempDir::Exists(std::string_view name) const { return std::filesystem::exists(path_ / name); }

// Removes each entry with its contents. These overloads throw, so a failed removal reaches the
// test.
void TempDir::Clear() const {
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(path_))
    std::filesystem::remove_all(entry.path());
}

CurrentDirScope::CurrentDirScope(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

CurrentDirScope::~CurrentDirScope() {
  std::error_code ignored;
  // Errors are ignored so the destructor cannot throw.
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace krel::test
