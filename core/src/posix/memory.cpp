// POSIX backend of the growable memory: anonymous mappings that grow with
// mremap (posix/mapping.cpp), each unmapped when it is released.
//
// No transparent huge pages: on this project's machines (virtual machines)
// a fresh 2 MiB page whose memory the host has not yet backed cost about
// 2.7 ms per MiB to touch, against 0.5 ms for 4 KiB pages; a whole 1 GiB
// generate ran in 3.1 to 6.8 s with them and 1.7 to 2.2 s without.
#include <sys/mman.h>

#include "krel/platform.h"
#include "posix/mapping.h"

namespace krel::sys {

Region ReserveMemory(std::size_t bytes) { return MapPages(bytes); }

void ReleaseMemory(Region region) noexcept {
  if (region.data) munmap(region.data, region.capacity);
}

}  // namespace krel::sys
