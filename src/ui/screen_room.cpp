/*
 * Picks the work area that shares the most pixels with the framed window and returns its size less
 * the frame.
 */
#include "ui/screen_room.hpp"

#include <algorithm>

namespace zor::ui {

namespace {

long long overlap(const ScreenRect& a, const ScreenRect& b) {
  const long long across = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const long long down = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  // Both spans must be positive: for rectangles apart diagonally, two negative ones would multiply
  // to a positive area.
  return across > 0 && down > 0 ? across * down : 0;
}

}  // namespace

std::optional<ScreenRoom> screen_room(const ScreenRect& inner, const FrameSize& frame,
                                      std::span<const ScreenRect> work_areas) {
  if (work_areas.empty()) return std::nullopt;
  const ScreenRect outer{inner.x - frame.left, inner.y - frame.top, inner.width + frame.left + frame.right,
                         inner.height + frame.top + frame.bottom};
  const ScreenRect* chosen = &work_areas.front();
  long long most = 0;
  // The strict comparison keeps the earlier area on a tie.
  for (const ScreenRect& area : work_areas)
    if (const long long covered = overlap(outer, area); covered > most) {
      most = covered;
      chosen = &area;
    }
  // A 1920x1040 area with a frame of 8 left, 31 top, 8 right and 8 bottom leaves 1904x1001.
  const ScreenRoom room{chosen->width - frame.left - frame.right, chosen->height - frame.top - frame.bottom};
  if (room.width <= 0 || room.height <= 0) return std::nullopt;
  return room;
}

}  // namespace zor::ui
