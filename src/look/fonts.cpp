#include <fmt/format.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "look/scale.hpp"
#include "look/theme.hpp"
#include "look/title.hpp"

extern "C" {
extern const unsigned char zor_font_sans_begin[], zor_font_sans_end[];
extern const unsigned char zor_font_strong_begin[], zor_font_strong_end[];
extern const unsigned char zor_font_mono_begin[], zor_font_mono_end[];
}

namespace zor::look {
namespace {

struct FontFile {
  Face face;
  const unsigned char* begin;
  const unsigned char* end;
  const char* name;
};

const std::array<FontFile, 3> FONT_FILES = {{
    {Face::Body, zor_font_sans_begin, zor_font_sans_end, "body"},
    {Face::Strong, zor_font_strong_begin, zor_font_strong_end, "strong"},
    {Face::Mono, zor_font_mono_begin, zor_font_mono_end, "mono"},
}};

// The body font at 13 comes first: it is the toolkit's default. The large monospace sizes draw
// one word each, so they rasterise only its letters.
constexpr std::array<LoadedFont, 8> LOADED = {{{Face::Body, BODY_SIZE},
                                               {Face::Body, SMALL_SIZE},
                                               {Face::Strong, 13},
                                               {Face::Strong, 15},
                                               {Face::Mono, 15, SUBTITLE_TEXT},
                                               {Face::Mono, 22, TITLE_TEXT},
                                               {Face::Mono, 25, TITLE_TEXT},
                                               {Face::Mono, 26, PLAY_TEXT}}};

// The fonts for any text: Latin and general punctuation, and for the default font also the
// replacement character that displayed paths carry. A font's lookup table runs to its highest
// character, so only the default font goes that far.
const ImWchar* glyph_ranges(bool with_replacement) {
  static const ImWchar ranges[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x2030, 0x203A, 0xFFFD, 0xFFFD, 0};
  static const ImWchar without[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x2030, 0x203A, 0};
  return with_replacement ? ranges : without;
}

// The glyph ranges of each loaded font; the atlas reads them while it is built.
const std::array<ImVector<ImWchar>, LOADED.size()>& loaded_ranges() {
  static const auto ranges = [] {
    std::array<ImVector<ImWchar>, LOADED.size()> all;
    for (std::size_t i = 0; i < LOADED.size(); ++i) {
      ImFontGlyphRangesBuilder builder;
      if (LOADED[i].only_text != nullptr) builder.AddText(LOADED[i].only_text);
      else builder.AddRanges(glyph_ranges(i == 0));
      builder.BuildRanges(&all[i]);
    }
    return all;
  }();
  return ranges;
}

const FontFile& file_of(Face face) {
  for (const auto& f : FONT_FILES)
    if (f.face == face) return f;
  return FONT_FILES[0];
}

// The name the atlas gives a font while it is built; the screens find fonts by their place.
std::string font_name(Face face, float size) { return fmt::format("{} {}", file_of(face).name, size); }

}  // namespace

std::span<const LoadedFont> loaded_fonts() { return LOADED; }

float stem_darkening(Face face, float pixels) {
  // The light face's stems are about half a pixel wide at 9 pixels, so even hinted they never
  // cover a whole pixel and small text comes out dim. Its coverage is doubled there, raised a
  // third at 13 pixels, and left alone from 20 pixels on, where the stems fill a pixel.
  if (face != Face::Body) return 1;
  if (pixels <= 13) return std::min(2.0f, 2.0f - (pixels - 9.0f) * 0.7f / 4.0f);
  return std::max(1.0f, 1.3f - (pixels - 13.0f) * 0.3f / 7.0f);
}

void load_fonts(ImFontAtlas& atlas) {
  atlas.Clear();
  // FreeType with the fonts' own hinting (the auto-hinter where a font has none) snaps small
  // glyphs to the pixel grid; glyphs are then drawn at whole pixels, never resampled.
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = 0;
  for (std::size_t i = 0; i < LOADED.size(); ++i) {
    const LoadedFont& l = LOADED[i];
    const FontFile& file = file_of(l.face);
    const float pixels = px(l.size);
    ImFontConfig config;
    // The data lives in the program's read-only section; the atlas must not free it (it
    // copies it, and release_font_sources frees the copies).
    config.FontDataOwnedByAtlas = false;
    config.RasterizerMultiply = stem_darkening(l.face, pixels);
    const std::string name = font_name(l.face, l.size);
    std::snprintf(config.Name, sizeof config.Name, "%s", name.c_str());
    atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(file.begin), static_cast<int>(file.end - file.begin),
                               pixels, &config, loaded_ranges()[i].Data);
  }
}

void release_font_sources(ImFontAtlas& atlas) {
  atlas.ClearTexData();
  atlas.ClearInputData();
}

ImFont* font(Face face, float size) {
  // load_fonts adds the fonts in the table's order, so a font's place in the table is its place
  // in the atlas; their build inputs (names included) are released once the atlas is uploaded.
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  for (std::size_t i = 0; i < LOADED.size(); ++i)
    if (LOADED[i].face == face && LOADED[i].size == size && static_cast<int>(i) < atlas.Fonts.Size)
      return atlas.Fonts[static_cast<int>(i)];
  return ImGui::GetIO().FontDefault != nullptr ? ImGui::GetIO().FontDefault : atlas.Fonts[0];
}

}  // namespace zor::look
