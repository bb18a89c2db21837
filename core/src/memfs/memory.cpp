// Memory for buffers on the in-memory backend: the anonymous mappings of
// the POSIX backend, but a released region is kept and handed out again, so
// that a fuzz target does not pay for a fresh mapping and its page faults on
// every execution. Under AddressSanitizer a kept region is poisoned, so a
// use after release is still caught. One thread at a time, as the files.
#include <sys/mman.h>

#include "krel/platform.h"
#include "posix/mapping.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KREL_ASAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define KREL_ASAN 1
#endif
#ifdef KREL_ASAN
#include <sanitizer/asan_interface.h>
#define KREL_POISON(data, size) ASAN_POISON_MEMORY_REGION(data, size)
#define KREL_UNPOISON(data, size) ASAN_UNPOISON_MEMORY_REGION(data, size)
#else
#define KREL_POISON(data, size) ((void)(data), (void)(size))
#define KREL_UNPOISON(data, size) ((void)(data), (void)(size))
#endif

namespace krel::sys {
namespace {

// Enough for the line lists of a command or two; a bigger region is unmapped
// at once, as it would hold on to the memory of a big file.
constexpr std::size_t kKeptRegions = 8;
constexpr std::size_t kLargestKept = std::size_t{16} << 20;

struct Kept {
  Region regions[kKeptRegions];
  std::size_t count = 0;
};

Kept& TheKept() {
  static Kept kept;
  return kept;
}

// The smallest kept region of at least size bytes, taken out; none when no
// region is big enough.
Region TakeKept(std::size_t size) {
  Kept& kept = TheKept();
  std::size_t best = kept.count;
  for (std::size_t i = 0; i < kept.count; ++i) {
    const std::size_t capacity = kept.regions[i].capacity;
    if (capacity >= size && (best == kept.count || capacity < kept.regions[best].capacity)) best = i;
  }
  if (best == kept.count) return {};
  Region region = kept.regions[best];
  kept.regions[best] = kept.regions[--kept.count];
  KREL_UNPOISON(region.data, region.capacity);
  return region;
}

}  // namespace

Region ReserveMemory(std::size_t bytes) {
  if (Region kept = TakeKept(PageRounded(bytes)); kept.data) return kept;
  return MapPages(bytes);
}

void ReleaseMemory(Region region) noexcept {
  if (!region.data) return;
  Kept& kept = TheKept();
  if (region.capacity <= kLargestKept && kept.count < kKeptRegions) {
    KREL_POISON(region.data, region.capacity);
    kept.regions[kept.count++] = region;
    return;
  }
  munmap(region.data, region.capacity);
}

}  // namespace krel::sys
