#pragma once
// The theme and fonts applied to the toolkit once, before the first frame.
#include <imgui.h>

#include <span>

namespace zor::look {

inline constexpr float BODY_SIZE = 13;   // body text and buttons
inline constexpr float SMALL_SIZE = 9;   // the footer

// The dark theme with the launcher's colours and spacing, and the embedded fonts, on the
// current context, at the display scale (look/scale.hpp). Call before the font atlas is built;
// call again, and build the atlas again, when the scale changes.
void apply_theme();

// The words drawn in the large monospace sizes; those fonts hold just these letters.
inline constexpr const char* SUBTITLE_TEXT = "A S C E N D R A";
inline constexpr const char* PLAY_TEXT = "PLAY";

enum class Face { Body, Strong, Mono };
// One of the fonts apply_theme loaded (body 9 and 13, strong 13 and 15, monospace 15, 22, 25
// and 26), by its size in logical pixels; the default font for a size it did not load.
// Its FontSize is in device pixels.
ImFont* font(Face face, float size);

struct LoadedFont {
  Face face;
  float size;  // logical pixels
  // The only text the font draws, or null for any text (Latin and general punctuation).
  const char* only_text = nullptr;
};
std::span<const LoadedFont> loaded_fonts();

// Replaces the atlas's fonts with the embedded ones, rasterised by FreeType at the display
// scale (part of apply_theme).
void load_fonts(ImFontAtlas& atlas);

// Frees what only building the atlas needed, once its texture is uploaded: the pixels and each
// font's copy of its font file (the toolkit copies even data it does not own). The fonts stay
// usable; load_fonts again before the atlas is built anew.
void release_font_sources(ImFontAtlas& atlas);

// How much a face's glyph coverage is raised at a size in device pixels, so thin stems reach
// full brightness.
float stem_darkening(Face face, float pixels);

}  // namespace zor::look
