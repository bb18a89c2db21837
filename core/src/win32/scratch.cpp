// Win32 backend of the scratch files: none, so the text waits in memory.
// Windows has no unnamed files; a named temporary one would need a delete
// on every way out, which the memory design does not.
#include "backend.h"
#include "krel/platform.h"

namespace krel::sys {

Handle backend::CreateScratch(std::string_view) noexcept { return kNoScratch; }
bool backend::AppendScratch(Handle, const char*, std::size_t) noexcept { return false; }
std::size_t ReadScratch(Handle, std::uint64_t, char*, std::size_t) noexcept { return 0; }
std::uint64_t CopyScratchToSaved(Handle, std::uint64_t, Handle) noexcept { return 0; }
void CloseScratch(Handle) noexcept {}

}  // namespace krel::sys
