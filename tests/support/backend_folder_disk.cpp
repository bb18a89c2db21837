// Backend folders on disk: temporary folders, and the standard streams as
// files of a temporary folder beside them.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "backend_folder.h"
#include "bytes.h"
#include "temp_dir.h"

namespace krel::test {

// Two temporary folders: dir is the folder the tests see, and streams holds the standard input and
// output files, so those files never show up in Files() and Clear() does not remove them.
struct BackendFolder::Place {
  TempDir dir;
  TempDir streams;
#ifdef _WIN32
  HANDLE input = INVALID_HANDLE_VALUE;  // closed before its file is written again
#else
  // Standard output's file, one for the folder's life: the core remembers
  // its identity as a file that no save may empty.
  int output = -1;
#endif
};

BackendFolder::BackendFolder() : place_(std::make_unique<Place>()) {}

// The input handle stays standard input, and the output descriptor stays open, until the folder is
// destroyed; both are released only here.
BackendFolder::~BackendFolder() {
#ifdef _WIN32
  if (place_->input != INVALID_HANDLE_VALUE) CloseHandle(place_->input);
#else
  if (place_->output >= 0) close(place_->output);
#endif
}

std::string BackendFolder::Path(std::string_view name) const { return place_->dir.Path(name); }

std::string BackendFolder::Write(std::string_view name, std::string_view bytes) const {
  return place_->dir.Write(name, bytes);
}

std::string BackendFolder::MakeFolder(std::string_view name) const {
  // create_directories also makes any missing parent folders, and an existing folder is not an
  // error.
  std::filesystem::create_directories(place_->dir.path() / name);
  return Path(name);
}

std::map<std::string, std::string> BackendFolder::Files() const {
  std::map<std::string, std::string> files;
  // Only regular files directly inside are listed; subfolders are skipped and not entered.
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(place_->dir.path()))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path());
  return files;
}

void BackendFolder::Clear() const { place_->dir.Clear(); }

#ifdef _WIN32
void BackendFolder::PutStandardInput(std::string_view bytes) const {
  if (place_->input != INVALID_HANDLE_VALUE) CloseHandle(place_->input);
  const std::string path = place_->streams.Write("input", bytes);
  // The file is opened read-only and shared for reading, then installed with SetStdHandle, so
  // reads of standard input in this process come from it.
  place_->input = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (place_->input == INVALID_HANDLE_VALUE || !SetStdHandle(STD_INPUT_HANDLE, place_->input))
    throw std::runtime_error("cannot make " + path + " standard input");
}

std::string BackendFolder::CaptureStandardOutput(const std::function<void()>& command) const {
  const std::string path = place_->streams.Path("output");
  // CREATE_ALWAYS empties the file left by an earlier capture, so each capture returns only its
  // own output.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  if (file == INVALID_HANDLE_VALUE || !SetStdHandle(STD_OUTPUT_HANDLE, file))
    throw std::runtime_error("cannot capture standard output");
  // The destructor puts back the earlier handle and closes the file even when command throws, and
  // it runs before the file is read at the end.
  struct Restore {
    HANDLE saved, file;
    ~Restore() {
      SetStdHandle(STD_OUTPUT_HANDLE, saved);
      CloseHandle(file);
    }
  };
  {
    Restore restore{saved, file};
    command();
  }
  return ReadFile(path);
}
#else
void BackendFolder::PutStandardInput(std::string_view bytes) const {
  const std::string path = place_->streams.Write("input", bytes);
  // dup2 makes descriptor 0 refer to the file, and descriptor 0 keeps its own reference, so the
  // temporary descriptor can then be closed.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) throw std::runtime_error("cannot make " + path + " standard input");
  close(fd);
}

std::string BackendFolder::CaptureStandardOutput(const std::function<void()>& command) const {
  // The file is opened only on the first capture and reused after that.
  if (place_->output < 0)
    place_->output = open(place_->streams.Path("output").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Output buffered before the capture is flushed to the real standard output so it does not land
  // in the captured file.
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  // Truncating and rewinding the same open file gives each capture an empty start while the file
  // stays the same one.
  if (place_->output < 0 || saved < 0 || ftruncate(place_->output, 0) != 0 ||
      lseek(place_->output, 0, SEEK_SET) != 0 || dup2(place_->output, STDOUT_FILENO) < 0)
    throw std::runtime_error("cannot capture standard output");
  struct Restore {
    int saved;
    ~Restore() {
      // Puts the saved descriptor back as standard output, then closes the duplicate taken before
      // the capture.
      dup2(saved, STDOUT_FILENO);
      close(saved);
    }
  };
  {
    Restore restore{saved};
    command();
  }
  return ReadFile(place_->streams.Path("output"));
}
#endif

}  // namespace krel::test
