#pragma once
// The top-level window with a given title, searched depth first from a window (the root, say);
// 0 when there is none. Shared by the test helpers that drive a program's window on X.
#include <X11/Xlib.h>

#include <cstring>

inline Window find_titled(Display* display, Window window, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    if (same) return window;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) found = find_titled(display, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}
