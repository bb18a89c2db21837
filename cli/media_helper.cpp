#include "media_helper.h"

#if defined(KREL_MEDIA_BUILD_PATH) && !defined(_WIN32)
#include <unistd.h>

#include <string>
#endif

namespace krel::cli {
namespace {
char** remembered = nullptr;
}

void RememberCommandLine(char** argv) noexcept { remembered = argv; }

void HandOverToMediaBuild() noexcept {
#if defined(KREL_MEDIA_BUILD_PATH) && !defined(_WIN32)
  if (remembered == nullptr) return;
  // Found from this program's own place, never from the search path or the
  // current folder.
  char self[4096];
  const ssize_t got = readlink("/proc/self/exe", self, sizeof self);
  if (got <= 0 || static_cast<std::size_t>(got) >= sizeof self) return;
  try {
    std::string path(self, static_cast<std::size_t>(got));
    path.erase(path.rfind('/') + 1);
    path += KREL_MEDIA_BUILD_PATH;
    execv(path.c_str(), remembered);
  } catch (...) {
  }
#endif
}

}  // namespace krel::cli
