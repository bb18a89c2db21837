// Win32 backend of the growable memory: a large reserved span of address space
// whose pages are committed as the region grows, so growing in place moves no
// bytes; only a region that outgrows its span is copied into a bigger one.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "krel/platform.h"

namespace krel::sys {
namespace {

// Reserving costs address space only; 64-bit processes have plenty.
constexpr std::size_t kMinSpan = std::size_t{1} << 30;
constexpr std::size_t kGranularity = std::size_t{64} << 10;  // of VirtualAlloc reservations

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

std::size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

// Reserves span bytes and commits the first size of them.
Region ReserveSpan(std::size_t span, std::size_t size) {
  void* base = VirtualAlloc(nullptr, span, MEM_RESERVE, PAGE_NOACCESS);
  if (base == nullptr) throw std::bad_alloc();
  if (VirtualAlloc(base, size, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    VirtualFree(base, 0, MEM_RELEASE);
    throw std::bad_alloc();
  }
  return {static_cast<char*>(base), size};
}

// The reserved bytes of region's span that follow its committed pages.
std::size_t ReservedAfter(Region region) {
  MEMORY_BASIC_INFORMATION info{};
  char* next = region.data + region.capacity;
  if (VirtualQuery(next, &info, sizeof info) == 0 || info.State != MEM_RESERVE ||
      info.AllocationBase != region.data)
    return 0;
  return info.RegionSize;
}

}  // namespace

Region ReserveMemory(std::size_t bytes) {
  std::size_t size = RoundUp(bytes == 0 ? 1 : bytes, PageSize());
  return ReserveSpan(RoundUp(std::max(size, kMinSpan), kGranularity), size);
}

Region GrowMemory(Region region, std::size_t bytes) {
  if (bytes <= region.capacity) return region;
  if (region.data == nullptr) return ReserveMemory(bytes);
  std::size_t size = RoundUp(bytes, PageSize());
  std::size_t more = size - region.capacity;
  if (more <= ReservedAfter(region)) {
    if (VirtualAlloc(region.data + region.capacity, more, MEM_COMMIT, PAGE_READWRITE) == nullptr)
      throw std::bad_alloc();
    return {region.data, size};
  }
  // Out of span: move to one twice as big, so this happens rarely.
  Region bigger = ReserveSpan(RoundUp(std::max(size, region.capacity) * 2, kGranularity), size);
  std::memcpy(bigger.data, region.data, region.capacity);
  ReleaseMemory(region);
  return bigger;
}

void ReleaseMemory(Region region) noexcept {
  if (region.data) VirtualFree(region.data, 0, MEM_RELEASE);
}

}  // namespace krel::sys
