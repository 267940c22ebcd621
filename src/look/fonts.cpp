#include <fmt/format.h>

#include <array>
#include <cstdio>

#include "look/theme.hpp"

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

struct Loaded {
  Face face;
  float size;
};
// The body font at 13 comes first: it is the toolkit's default.
constexpr std::array<Loaded, 9> LOADED = {{{Face::Body, BODY_SIZE},
                                           {Face::Body, SMALL_SIZE},
                                           {Face::Strong, 13},
                                           {Face::Strong, 15},
                                           {Face::Mono, 13},
                                           {Face::Mono, 15},
                                           {Face::Mono, 22},
                                           {Face::Mono, 25},
                                           {Face::Mono, 26}}};

const FontFile& file_of(Face face) {
  for (const auto& f : FONT_FILES)
    if (f.face == face) return f;
  return FONT_FILES[0];
}

std::string font_name(Face face, float size) { return fmt::format("{} {}", file_of(face).name, size); }

}  // namespace

const ImWchar* glyph_ranges() {
  static const ImWchar ranges[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x2030, 0x203A, 0xFFFD, 0xFFFD, 0};
  return ranges;
}

void load_fonts(ImFontAtlas& atlas) {
  atlas.Clear();
  for (const Loaded& l : LOADED) {
    const FontFile& file = file_of(l.face);
    ImFontConfig config;
    // The data lives in the program's read-only section; the atlas must not free it.
    config.FontDataOwnedByAtlas = false;
    config.OversampleH = 2;
    const std::string name = font_name(l.face, l.size);
    std::snprintf(config.Name, sizeof config.Name, "%s", name.c_str());
    atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(file.begin), static_cast<int>(file.end - file.begin),
                               l.size, &config, glyph_ranges());
  }
}

ImFont* font(Face face, float size) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const std::string name = font_name(face, size);
  for (ImFont* f : atlas.Fonts)
    if (f->ConfigData != nullptr && name == f->ConfigData->Name) return f;
  return ImGui::GetIO().FontDefault != nullptr ? ImGui::GetIO().FontDefault : atlas.Fonts[0];
}

}  // namespace zor::look
