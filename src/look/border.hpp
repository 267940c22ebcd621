#pragma once
// The window's painted background: black, a bevelled gold border and a green gem in each corner.
#include <imgui.h>

namespace zor::look {

inline constexpr float BORDER_DEPTH = 16;  // logical pixels
// The band's depth in whole device pixels at the display scale.
float border_depth();

void draw_frame_border(ImDrawList& painter, ImVec2 min, ImVec2 max);

}  // namespace zor::look
