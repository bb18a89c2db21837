// What each backend (POSIX, Win32, the in-memory files) gives the platform
// layer for the calls that a fault injector can change (platform.cpp asks it
// first). Each does what its namesake in krel/platform.h promises.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "krel/platform.h"

namespace krel::sys::backend {

Handle OpenForReading(const std::string& path);
std::size_t Read(Handle file, char* buffer, std::size_t size);
void CloseReader(Handle file);
Handle CreateForSaving(const std::string& path);
Handle CreateForSavingFrom(Handle scratch, std::uint64_t size, const std::string& path, bool& placed);
// size is above 0.
std::size_t Write(Handle file, const char* data, std::size_t size) noexcept;
// allowed false: the fault injector refused it, which fails as a refused
// rename does.
void FinishSaving(Handle file, bool allowed);
void CloseSaved(Handle file) noexcept;
Handle CreateScratch(std::string_view folder) noexcept;
bool AppendScratch(Handle scratch, const char* data, std::size_t size) noexcept;

}  // namespace krel::sys::backend
