// Apart from the rest: Xlib's headers define names (CursorShape, Status,
// None) that the skin library's headers use.
#include <X11/Xlib.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/integration/desktop/desktop_user.h"

namespace ombrix::test {

namespace {

constexpr long kFromPager = 2;

// Sends the window manager a request about `window` as a pager or a
// taskbar does: a client message to the root window, whose data words
// `fill` writes (it may name atoms on the display).
bool AskWindowManager(const std::string& window, const char* message,
                      const std::function<void(Display*, long*)>& fill) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Window root = DefaultRootWindow(display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(std::strtoul(window.c_str(), nullptr, 10));
  event.xclient.message_type = XInternAtom(display, message, False);
  event.xclient.format = 32;
  fill(display, event.xclient.data.l);
  const Status sent =
      XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0;
}

}  // namespace

bool CloseByWindowManager(const std::string& window) {
  return AskWindowManager(window, "_NET_CLOSE_WINDOW", [](Display*, long* data) {
    data[0] = CurrentTime;
    data[1] = kFromPager;
  });
}

bool AskWindowManagerToMaximize(const std::string& window) {
  return AskWindowManager(window, "_NET_WM_STATE", [](Display* display, long* data) {
    data[0] = 1;  // add
    data[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    data[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    data[3] = kFromPager;
  });
}

}  // namespace ombrix::test
