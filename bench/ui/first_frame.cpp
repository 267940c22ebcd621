// The window benches' first-frame probe: watches one pixel of the window titled TITLE, read in
// this process every 2 ms (a 1x1 XGetImage, some tenths of a millisecond), and prints the wall
// clock's millisecond (as `date +%s%3N` counts) at which it had turned white. A screenshot
// pipeline started per poll takes 13-50 ms a look, too coarse for differences of a few.
//   zor_first_frame TITLE X Y WAIT_MS
// X and Y are relative to the window. Prints "ready" once it watches the display, then reads the
// process id of the program to watch from its input (the bench starts the program after "ready"
// and hands its id over), and prints the time. Exit code 0 with the time, 1 when there is no
// display, 2 on a usage error, 3 when the program ended first, 4 after WAIT_MS without the frame.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "x_titled_window.hpp"

namespace {

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A zombie still answers kill(pid, 0): the program has ended once its state says so.
bool running(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// A window that is not mapped yet, or already gone, answers with an error: the next poll looks
// again.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: zor_first_frame TITLE X Y WAIT_MS\n");
    return 2;
  }
  const char* title = argv[1];
  const int x = std::atoi(argv[2]);
  const int y = std::atoi(argv[3]);
  const double wait = std::atof(argv[4]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "zor_first_frame: no display\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  const Window root = DefaultRootWindow(display);
  std::printf("ready\n");
  std::fflush(stdout);
  long pid = 0;
  if (!(std::cin >> pid)) return 2;

  const double start = now_ms();
  double last_look = start;  // when the pixel was last seen not white, or its window not there
  Window window = 0;
  for (;;) {
    if (window == 0) window = find_titled(display, root, title);
    if (window != 0) {
      XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
      const double seen = now_ms();
      if (image == nullptr) {
        window = 0;
      } else {
        const unsigned long white = image->red_mask | image->green_mask | image->blue_mask;
        const bool drawn = (XGetPixel(image, 0, 0) & white) == white;
        XDestroyImage(image);
        if (drawn) {
          // It turned white between the look before and this one.
          std::printf("%lld\n", static_cast<long long>((last_look + seen) / 2));
          XCloseDisplay(display);
          return 0;
        }
      }
    }
    last_look = now_ms();
    if (!running(pid)) return 3;
    if (now_ms() - start > wait) return 4;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
