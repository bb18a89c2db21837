// krel-x11-close-window NAME SECONDS: waits for a mapped top-level window
// called NAME and asks it to close (WM_DELETE_WINDOW), as a window
// manager's close button would. Exit status 0 when asked, 1 when no such
// window appeared in time, 2 when there is no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

bool HasName(Display* display, Window window, const char* name) {
  char* found = nullptr;
  if (!XFetchName(display, window, &found) || !found) return false;
  const bool same = std::strcmp(found, name) == 0;
  XFree(found);
  return same;
}

// Qt puts its top-level windows directly under the root: no window manager reparents them.
Window FindMapped(Display* display, const char* name) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window match = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !match; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable && HasName(display, children[i], name)) {
      match = children[i];
    }
  }
  if (children) XFree(children);
  return match;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: krel-x11-close-window NAME SECONDS\n");
    return 64;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "krel-x11-close-window: cannot open the display\n");
    return 2;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
  Window window = 0;
  while (!(window = FindMapped(display, argv[1]))) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "krel-x11-close-window: no window \"%s\" appeared\n", argv[1]);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);  // flushes the request
  std::printf("asked window \"%s\" to close\n", argv[1]);
  return 0;
}
