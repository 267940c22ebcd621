// Asks the top-level window with the given title to close, as a window manager's close button
// does (a WM_DELETE_WINDOW message), so the program under test ends the normal way.
//   zor_close_window TITLE
// Exit code 0 when the request was sent, 1 when no such window exists, 2 on a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

#include "x_titled_window.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zor_close_window TITLE\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("zor_close_window: cannot open the display\n", stderr);
    return 2;
  }
  const Window target = find_titled(display, DefaultRootWindow(display), argv[1]);
  if (target == 0) {
    XCloseDisplay(display);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return 0;
}
