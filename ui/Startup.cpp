// The display check of the program entry.
#include "Startup.h"

#include <cstdlib>
#include <string_view>

namespace krel::ui {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool DisplayAvailable() {
  const char* platform_value = std::getenv("QT_QPA_PLATFORM");
  const std::string_view platform = platform_value ? platform_value : "";
  // offscreen, vnc, eglfs...: the platform plugin needs no display server.
  if (!platform.empty() && !platform.starts_with("xcb") && !platform.starts_with("wayland")) {
    return true;
  }
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

}  // namespace krel::ui
