// Clicks a point of a window as a player's mouse does (XTest, so the program gets a real button
// press), then watches the whole screen for CAPTURE_MS: each frame that differs from the one
// before is kept, and at the end written as a PPM named by the middle of its capture, in
// milliseconds of the wall clock (as `date +%s%3N` counts). A capture takes a few milliseconds,
// against tens for a screenshot program started per frame, so a frame's time is that close.
// With a TRIGGER file, the watch starts once the file has grown after the click (a line in a
// server's log, say), so the captures take no processor time from what comes before it.
//   zor_play_watch TITLE X Y FOLDER CAPTURE_MS [TRIGGER WAIT_MS]
// X and Y are relative to the window. With TITLE "-" nothing is clicked and the watch starts at
// once, for a program started right after (the time printed comes first). Prints the click's time. Exit code 1 when there is no such
// window or the display has no XTest, 2 on a usage error, 3 when the trigger file did not grow
// within WAIT_MS.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "x_titled_window.hpp"

namespace {

long long file_size(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Frame {
  long long at_ms;
  std::vector<std::uint8_t> pixels;  // as the server sent them
};

// The 24-bit colours of a ZPixmap image of 32 bits a pixel, as Xvfb's default visual gives.
bool write_ppm(const std::string& path, const std::vector<std::uint8_t>& pixels, int width, int height,
               int bytes_per_line, const XImage& layout) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  const auto shift_of = [](unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
      mask >>= 1;
      ++shift;
    }
    return shift;
  };
  const int rs = shift_of(layout.red_mask), gs = shift_of(layout.green_mask), bs = shift_of(layout.blue_mask);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(bytes_per_line);
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = 0;
      std::memcpy(&v, line + static_cast<std::size_t>(x) * 4, 4);
      row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>((v & layout.red_mask) >> rs);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>((v & layout.green_mask) >> gs);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>((v & layout.blue_mask) >> bs);
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 8) {
    std::fprintf(stderr, "usage: zor_play_watch TITLE X Y FOLDER CAPTURE_MS [TRIGGER WAIT_MS]\n");
    return 2;
  }
  const char* title = argv[1];
  const int x = std::atoi(argv[2]);
  const int y = std::atoi(argv[3]);
  const std::string folder = argv[4];
  const double duration = std::atof(argv[5]);
  const char* trigger = argc == 8 ? argv[6] : nullptr;
  const double wait = argc == 8 ? std::atof(argv[7]) : 0;
  const long long trigger_size = trigger != nullptr ? file_size(trigger) : 0;

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "zor_play_watch: no display\n");
    return 1;
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "zor_play_watch: the display has no XTest\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XWindowAttributes screen{};
  XGetWindowAttributes(display, root, &screen);
  if (std::strcmp(title, "-") != 0) {
    const Window window = find_titled(display, root, title);
    if (window == 0) {
      std::fprintf(stderr, "zor_play_watch: no window titled \"%s\"\n", title);
      return 1;
    }
    int root_x = 0, root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
    XSync(display, False);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
  }
  const double clicked = now_ms();
  std::printf("%lld\n", static_cast<long long>(clicked));
  std::fflush(stdout);

  double watch_from = clicked;
  if (trigger != nullptr) {
    while (file_size(trigger) <= trigger_size) {
      if (now_ms() - clicked > wait) return 3;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    watch_from = now_ms();
  }

  std::vector<Frame> frames;
  XImage layout{};
  int bytes_per_line = 0;
  for (;;) {
    const double before = now_ms();
    if (before - watch_from > duration) break;
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(screen.width),
                              static_cast<unsigned>(screen.height), AllPlanes, ZPixmap);
    const double after = now_ms();
    if (image == nullptr) break;
    if (image->bits_per_pixel != 32) {
      std::fprintf(stderr, "zor_play_watch: %d bits a pixel, not 32\n", image->bits_per_pixel);
      XDestroyImage(image);
      return 1;
    }
    const std::size_t size = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
    const auto* data = reinterpret_cast<const std::uint8_t*>(image->data);
    if (frames.empty() || std::memcmp(frames.back().pixels.data(), data, size) != 0) {
      frames.push_back({static_cast<long long>((before + after) / 2), std::vector<std::uint8_t>(data, data + size)});
      layout.red_mask = image->red_mask;
      layout.green_mask = image->green_mask;
      layout.blue_mask = image->blue_mask;
      bytes_per_line = image->bytes_per_line;
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);

  for (const auto& frame : frames)
    if (!write_ppm(folder + "/" + std::to_string(frame.at_ms), frame.pixels, screen.width, screen.height,
                   bytes_per_line, layout)) {
      std::fprintf(stderr, "zor_play_watch: cannot write into %s\n", folder.c_str());
      return 1;
    }
  return 0;
}
