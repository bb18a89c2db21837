// POSIX backend of the growable memory: anonymous mappings that grow with
// mremap, which moves page tables instead of copying bytes. Large regions are
// aligned to 2 MiB and advised for transparent huge pages, since first
// touching fresh 4 KiB pages costs several times a copy of the same bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

#include "krel/platform.h"

namespace krel::sys {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

void AdviseHugePages(char* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  if (size >= kHugePage) madvise(data, size, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace

Region ReserveMemory(std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const bool huge = bytes >= kHugePage;
  const std::size_t size = RoundUp(bytes == 0 ? 1 : bytes, huge ? kHugePage : page);
  const std::size_t mapped = huge ? size + kHugePage : size;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  char* data = static_cast<char*>(raw);
  if (huge) {  // trim the mapping to a 2 MiB-aligned run of size bytes
    auto address = reinterpret_cast<std::uintptr_t>(data);
    std::size_t head = RoundUp(address, kHugePage) - address;
    if (head) munmap(data, head);
    if (kHugePage - head) munmap(data + head + size, kHugePage - head);
    data += head;
    AdviseHugePages(data, size);
  }
  return {data, size};
}

Region GrowMemory(Region region, std::size_t bytes) {
  if (bytes <= region.capacity) return region;
  if (region.data == nullptr) return ReserveMemory(bytes);
  const std::size_t size = RoundUp(bytes, kHugePage);
  void* moved = mremap(region.data, region.capacity, size, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) throw std::bad_alloc();
  AdviseHugePages(static_cast<char*>(moved), size);
  return {static_cast<char*>(moved), size};
}

void ReleaseMemory(Region region) noexcept {
  if (region.data) munmap(region.data, region.capacity);
}

}  // namespace krel::sys
