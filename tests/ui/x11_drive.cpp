// krel-x11-drive SECONDS STEP...: plays a user of the real program on an X
// display with no window manager, step by step, each step waiting up to
// SECONDS for what it needs. Steps:
//   window=NAME  a mapped top-level window whose _NET_WM_NAME is exactly NAME
//                (the first one found earlier, if it is still there) becomes
//                the current window; it must carry an icon (_NET_WM_ICON)
//   new=NAME     the same, but a window that no earlier step found
//   unmapped     the current window is no longer shown
//   key=KEY      gives the current window the input focus, as a window manager
//                would, and presses KEY there: a keysym name, with "alt+",
//                "shift+" or "ctrl+" in front as needed (key=Return, key=alt+s,
//                key=ctrl+shift+s)
//   type=TEXT    presses the keys of TEXT (letters, digits, '/', '.', '-', '_')
//   click=X,Y    clicks the left button at X,Y of the current window
//   close        asks the current window to close (WM_DELETE_WINDOW), as a
//                window manager's close button would
// Exit status 0 when every step was done, 1 when one timed out, 2 when there
// is no display, 64 for a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

Display* display = nullptr;
std::chrono::seconds patience{10};

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // a window may vanish at any time

Atom AtomNamed(const char* name) { return XInternAtom(display, name, False); }

std::string WindowName(Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, AtomNamed("_NET_WM_NAME"), 0, 1024, False,
                         AtomNamed("UTF8_STRING"), &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    name.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return name;
}

bool HasIcon(Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, window, AtomNamed("_NET_WM_ICON"), 0, 2, False,
                                        XA_CARDINAL, &type, &format, &count, &after,
                                        &data) == Success &&
                     data && count == 2;
  if (data) XFree(data);
  return found;
}

bool IsShown(Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Qt puts its top-level windows directly under the root: no window manager reparents them.
std::vector<Window> ShownTopLevels() {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<Window> shown;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      if (IsShown(children[i])) shown.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return shown;
}

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A synthetic key or button event for the window, with the fields both carry.
template <typename Event>
Event AddressedTo(Window window) {
  Event event{};
  event.display = display;
  event.window = window;
  event.root = DefaultRootWindow(display);
  event.time = CurrentTime;
  event.same_screen = True;
  return event;
}

// Sends the event as a press and then as a release (whose type follows the press's).
template <typename Event>
void PressAndRelease(Event event, int press, long press_mask, long release_mask,
                     unsigned release_state) {
  event.type = press;
  XSendEvent(display, event.window, True, press_mask, reinterpret_cast<XEvent*>(&event));
  event.type = press + 1;
  event.state |= release_state;
  XSendEvent(display, event.window, True, release_mask, reinterpret_cast<XEvent*>(&event));
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void SendKey(Window window, KeySym keysym, unsigned modifiers) {
  auto key = AddressedTo<XKeyEvent>(window);
  key.state = modifiers;
  key.keycode = XKeysymToKeycode(display, keysym);
  PressAndRelease(key, KeyPress, KeyPressMask, KeyReleaseMask, 0);
}

void Click(Window window, int x, int y) {
  auto button = AddressedTo<XButtonEvent>(window);
  button.x = x;
  button.y = y;
  button.button = Button1;
  PressAndRelease(button, ButtonPress, ButtonPressMask, ButtonReleaseMask, Button1Mask);
}

void Focus(Window window) {
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void ReportShown() {
  std::fprintf(stderr, "krel-x11-drive: shown now:");
  for (Window window : ShownTopLevels()) std::fprintf(stderr, " \"%s\"", WindowName(window).c_str());
  std::fprintf(stderr, "\n");
}

class Driver {
 public:
  bool Run(const std::string& step) {
    const std::string::size_type equals = step.find('=');
    const std::string verb = step.substr(0, equals);
    const std::string argument = equals == std::string::npos ? "" : step.substr(equals + 1);
    if (verb == "window" || verb == "new") return Find(argument, verb == "new");
    if (verb == "unmapped") return WaitFor([this] { return !IsShown(current_); });
    if (verb == "key") return Key(argument);
    if (verb == "type") return Type(argument);
    if (verb == "click") return ClickAt(argument);
    if (verb == "close") return Close();
    std::fprintf(stderr, "krel-x11-drive: unknown step \"%s\"\n", step.c_str());
    return false;
  }

 private:
  bool Find(const std::string& name, bool only_new) {
    Window match = 0;
    const bool found = WaitFor([&] {
      for (Window window : ShownTopLevels()) {
        if (WindowName(window) != name || (only_new && seen_.count(window))) continue;
        if (!match || (!only_new && seen_.count(window) && !seen_.count(match))) match = window;
      }
      return match != 0;
    });
    if (!found) {
      std::fprintf(stderr, "krel-x11-drive: no %swindow \"%s\" appeared\n", only_new ? "new " : "",
                   name.c_str());
      ReportShown();
      return false;
    }
    if (!HasIcon(match)) {
      std::fprintf(stderr, "krel-x11-drive: window \"%s\" has no icon\n", name.c_str());
      return false;
    }
    seen_.insert(match);
    current_ = match;
    std::printf("found \"%s\" with its icon\n", name.c_str());
    return true;
  }

  bool Key(const std::string& chord) {
    unsigned modifiers = 0;
    std::string name = chord;
    // The modifiers in any order, each once.
    for (bool found = true; found;) {
      found = false;
      for (const auto& [prefix, mask] : {std::pair{"alt+", unsigned{Mod1Mask}}, std::pair{"shift+", unsigned{ShiftMask}},
                                         std::pair{"ctrl+", unsigned{ControlMask}}}) {
        if (name.rfind(prefix, 0) == 0) {
          modifiers |= mask;
          name = name.substr(std::strlen(prefix));
          found = true;
        }
      }
    }
    const KeySym keysym = XStringToKeysym(name.c_str());
    if (keysym == NoSymbol) {
      std::fprintf(stderr, "krel-x11-drive: no key \"%s\"\n", name.c_str());
      return false;
    }
    Focus(current_);
    SendKey(current_, keysym, modifiers);
    return true;
  }

  bool Type(const std::string& text) {
    Focus(current_);
    for (char c : text) {
      const bool shifted = (c >= 'A' && c <= 'Z') || c == '_';
      const char* name = c == '/' ? "slash" : c == '.' ? "period" : c == '-' || c == '_' ? "minus" : nullptr;
      const std::string single(1, static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
      SendKey(current_, XStringToKeysym(name ? name : single.c_str()), shifted ? unsigned{ShiftMask} : 0);
    }
    return true;
  }

  bool ClickAt(const std::string& where) {
    int x = 0, y = 0;
    if (std::sscanf(where.c_str(), "%d,%d", &x, &y) != 2) return false;
    Click(current_, x, y);
    return true;
  }

  bool Close() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = current_;
    event.xclient.message_type = AtomNamed("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(AtomNamed("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, current_, False, NoEventMask, &event);
    XSync(display, False);
    return true;
  }

  Window current_ = 0;
  std::set<Window> seen_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: krel-x11-drive SECONDS STEP...\n");
    return 64;
  }
  display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "krel-x11-drive: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  patience = std::chrono::seconds(std::atoi(argv[1]));
  Driver driver;
  for (int i = 2; i < argc; ++i) {
    if (!driver.Run(argv[i])) {
      std::fprintf(stderr, "krel-x11-drive: step %d (%s) failed\n", i - 1, argv[i]);
      XCloseDisplay(display);
      return 1;
    }
  }
  XCloseDisplay(display);
  return 0;
}
