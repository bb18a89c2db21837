// Anonymous mappings, and their growth with mremap, which moves page tables
// instead of copying bytes.
#include "posix/mapping.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <new>

namespace krel::sys {
namespace {

// Refuses to take more than the system's memory and swap could ever hold,
// so that a text too large for the machine ends in a clean std::bad_alloc
// rather than in the kernel's out-of-memory killer once its pages are
// touched. The kernel's own accounting (no MAP_NORESERVE) and the process's
// address-space limit refuse the rest.
void CheckWithinMemory(std::size_t more) {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return;
  const unsigned long long total =
      (static_cast<unsigned long long>(info.totalram) + info.totalswap) * info.mem_unit;
  if (more > total) throw std::bad_alloc();
}

}  // namespace

std::size_t PageRounded(std::size_t n) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (n == 0 ? 1 : n + page - 1) / page * page;
}

Region MapPages(std::size_t bytes) {
  const std::size_t size = PageRounded(bytes);
  CheckWithinMemory(size);
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) throw std::bad_alloc();
  return {static_cast<char*>(data), size};
}

Region GrowMemory(Region region, std::size_t bytes) {
  if (bytes <= region.capacity) return region;
  if (region.data == nullptr) return ReserveMemory(bytes);
  const std::size_t size = PageRounded(bytes);
  CheckWithinMemory(size);
  void* moved = mremap(region.data, region.capacity, size, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) throw std::bad_alloc();
  return {static_cast<char*>(moved), size};
}

}  // namespace krel::sys
