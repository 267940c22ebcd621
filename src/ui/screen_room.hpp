#pragma once
// The room on the screen for DOSBox's window, from what the window system says of the monitors
// and of the launcher's window.
#include <optional>
#include <span>

#include "game/dosbox_dialect.hpp"

namespace zor::ui {

// A rectangle in the window system's screen coordinates (pixels on Windows and X11).
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// How thick the frame is that the window system draws around a window, on each side.
struct FrameSize {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The work area of the monitor that the window (`inner`, its frame around it) covers most, or of
// the first monitor (the primary one) when it covers none, less the frame of a window like it;
// none without a monitor of some size. A window is opened on the monitor it is started from, so
// DOSBox's window comes where the launcher's is.
std::optional<ScreenRoom> screen_room(const ScreenRect& inner, const FrameSize& frame,
                                      std::span<const ScreenRect> work_areas);

}  // namespace zor::ui
