#include "look/border.hpp"

#include <array>

#include "look/palette.hpp"
#include "look/scale.hpp"

namespace zor::look {
namespace {

struct Stripe {
  float from, to;  // logical pixels from the band's start coordinate
  Rgb colour;
};
// The profile is symmetric.
constexpr std::array<Stripe, 5> STRIPES = {{{0, 3, DARK_GOLD},
                                            {3, 6, LIGHT_GOLD},
                                            {6, 10, PALE_GOLD},
                                            {10, 13, LIGHT_GOLD},
                                            {13, 16, DARK_GOLD}}};

// A stripe edge in whole device pixels; edges past the middle mirror those before it, so the
// profile stays symmetric at any scale (3 and 13 logical become 5 and 19 at 150 %).
float edge(float logical) {
  const float depth = whole_px(BORDER_DEPTH);
  return logical * 2 <= BORDER_DEPTH ? whole_px(logical) : depth - whole_px(BORDER_DEPTH - logical);
}

void horizontal_band(ImDrawList& p, float x0, float x1, float y) {
  for (const Stripe& s : STRIPES)
    p.AddRectFilled(ImVec2(x0, y + edge(s.from)), ImVec2(x1, y + edge(s.to)), s.colour.u32());
}

void vertical_band(ImDrawList& p, float y0, float y1, float x) {
  for (const Stripe& s : STRIPES)
    p.AddRectFilled(ImVec2(x + edge(s.from), y0), ImVec2(x + edge(s.to), y1), s.colour.u32());
}

void gem(ImDrawList& p, float cx, float cy) {
  const float d = whole_px(BORDER_DEPTH);
  const float inset = whole_px(2), spot = whole_px(3);
  p.AddRectFilled(ImVec2(cx, cy), ImVec2(cx + d, cy + d), Rgb{0, 96, 0}.u32());
  p.AddRectFilled(ImVec2(cx + inset, cy + inset), ImVec2(cx + d - inset, cy + d - inset), Rgb{0, 170, 0}.u32());
  // 0.45 of the gem: 7.2 logical pixels, of which whole device pixels are lit.
  const float light = px(3 + 0.45f * BORDER_DEPTH);
  p.AddRectFilled(ImVec2(cx + spot, cy + spot), ImVec2(cx + light, cy + light), Rgb{125, 255, 125}.u32());
  p.AddRectFilled(ImVec2(cx + spot, cy + spot), ImVec2(cx + whole_px(6), cy + whole_px(6)), WHITE.u32());
}

}  // namespace

void add_ring(ImDrawList& p, ImVec2 outer_min, ImVec2 outer_max, ImVec2 inner_min, ImVec2 inner_max, ImU32 colour) {
  p.AddRectFilled(outer_min, ImVec2(outer_max.x, inner_min.y), colour);
  p.AddRectFilled(ImVec2(outer_min.x, inner_max.y), outer_max, colour);
  p.AddRectFilled(ImVec2(outer_min.x, inner_min.y), ImVec2(inner_min.x, inner_max.y), colour);
  p.AddRectFilled(ImVec2(inner_max.x, inner_min.y), ImVec2(outer_max.x, inner_max.y), colour);
}

float border_depth() { return whole_px(BORDER_DEPTH); }

void draw_frame_border(ImDrawList& p, ImVec2 min, ImVec2 max) {
  const float d = border_depth();
  horizontal_band(p, min.x, max.x, min.y);
  horizontal_band(p, min.x, max.x, max.y - d);
  vertical_band(p, min.y, max.y, min.x);
  vertical_band(p, min.y, max.y, max.x - d);
  gem(p, min.x, min.y);
  gem(p, max.x - d, min.y);
  gem(p, min.x, max.y - d);
  gem(p, max.x - d, max.y - d);
}

}  // namespace zor::look
