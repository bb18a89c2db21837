// What the program entry checks before the toolkit starts.
#pragma once

namespace krel::ui {

// The line shown instead of the window where there is no display.
inline constexpr const char* kNoDisplayMessage =
    "krel: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
    "set); use krel-cli for the same commands without a window";

// True when the toolkit has somewhere to show the window: a platform chosen
// with QT_QPA_PLATFORM that needs no display server, or an X11 or Wayland display.
bool DisplayAvailable();

}  // namespace krel::ui
