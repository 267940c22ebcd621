#pragma once
// The game's title in capitals: monospace letters with a bevelled edge over two coloured shadows.

namespace zor::look {

inline constexpr const char* TITLE_TEXT = "GRIMHOLT";

// Reserves the title's room at the current layout position and paints it at `size` points.
void draw_title(float size);

}  // namespace zor::look
