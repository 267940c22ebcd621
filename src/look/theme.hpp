#pragma once
// The theme and fonts applied to the toolkit once, before the first frame.
#include <imgui.h>

namespace zor::look {

inline constexpr float BODY_SIZE = 13;   // body text and buttons
inline constexpr float SMALL_SIZE = 9;   // the footer

// The dark theme with the launcher's colours and spacing, and the embedded fonts, on the
// current context. Call before the font atlas is built.
void apply_theme();

enum class Face { Body, Strong, Mono };
// One of the fonts apply_theme loaded (body 9 and 13, strong 13 and 15, monospace 13, 15, 22,
// 25 and 26); the default font for a size it did not load.
ImFont* font(Face face, float size);

// Replaces the atlas's fonts with the embedded ones (part of apply_theme).
void load_fonts(ImFontAtlas& atlas);

// Glyph ranges of every font: Latin, general punctuation and the replacement character that
// displayed paths carry.
const ImWchar* glyph_ranges();

}  // namespace zor::look
