#pragma once
// The window's painted background: black, a bevelled gold border and a green gem in each corner.
#include <imgui.h>

namespace zor::look {

inline constexpr float BORDER_DEPTH = 16;

void draw_frame_border(ImDrawList& painter, ImVec2 min, ImVec2 max);

}  // namespace zor::look
