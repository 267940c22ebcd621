#pragma once
// The window's painted border, a bevelled gold band with a green gem in each corner, over the
// black the window is cleared to. Every pixel is painted once: the animation redraws the whole
// window several times a second, and overdraw is what a software renderer pays for.
#include <imgui.h>

namespace zor::look {

inline constexpr float BORDER_DEPTH = 16;  // logical pixels
// The band's depth in whole device pixels at the display scale.
float border_depth();

void draw_frame_border(ImDrawList& painter, ImVec2 min, ImVec2 max);

// The area between two nested rectangles, as four bands that do not overlap.
void add_ring(ImDrawList& painter, ImVec2 outer_min, ImVec2 outer_max, ImVec2 inner_min, ImVec2 inner_max,
              ImU32 colour);

}  // namespace zor::look
