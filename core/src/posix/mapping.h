// Anonymous mappings: the memory of the POSIX backend and of the in-memory
// files both come from here.
#pragma once

#include <cstddef>

#include "krel/platform.h"

namespace krel::sys {

// bytes rounded up to whole pages, at least one.
std::size_t PageRounded(std::size_t bytes);

// A fresh mapping of at least bytes whose pages cost nothing until touched;
// throws std::bad_alloc beyond what the system's memory and swap could hold.
Region MapPages(std::size_t bytes);

}  // namespace krel::sys
