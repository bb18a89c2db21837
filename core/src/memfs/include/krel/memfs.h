// Setting up and looking at the files of the in-memory backend of the
// platform layer (the library krel_core_memfs): a process-wide table of
// files as byte buffers and of folders, keyed by the path as given.
// Programs linked with krel_core never see this header. One thread at a
// time: a lock on every read would cost a fuzz target a tenth of its speed.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace krel::memfs {

// Removes every file and folder but "/". Files still open stay readable or
// writable through their handles until they are closed, as a removed file
// does on disk, but no path names them any more.
void Reset();

// Removes the file or folder at path, with everything in the folder. Open
// files stay usable through their handles, as after Reset.
void Remove(const std::string& path);

// Makes the folder at path and every folder above it that is missing.
// Throws std::invalid_argument when a file is in the way.
void MakeFolder(const std::string& path);

// Makes the file at path, or replaces its bytes; readers that hold it open
// see the new bytes from where they are, as when another program rewrites
// a file. Throws std::invalid_argument when its folder is missing or path
// names a folder.
void PutFile(const std::string& path, std::string_view bytes);

// The bytes of the file at path; nullopt when path names no file.
std::optional<std::string> GetFile(const std::string& path);

// Every file directly inside the folder at path, by name, with its bytes.
std::map<std::string, std::string> FilesIn(const std::string& folder);

// How many files are open, for reading or for saving (standard output,
// once asked for, counts as one).
std::size_t OpenFileCount();

// What StandardInput reads from then on, and what StandardOutput holds.
void PutStandardInput(std::string_view bytes);
std::string GetStandardOutput();

}  // namespace krel::memfs
