#include "look/border.hpp"

#include <array>

#include "look/palette.hpp"

namespace zor::look {
namespace {

struct Stripe {
  float from, to;
  Rgb colour;
};
// Measured from a band's start coordinate; the profile is symmetric.
constexpr std::array<Stripe, 5> STRIPES = {{{0, 3, DARK_GOLD},
                                            {3, 6, LIGHT_GOLD},
                                            {6, 10, PALE_GOLD},
                                            {10, 13, LIGHT_GOLD},
                                            {13, 16, DARK_GOLD}}};

void horizontal_band(ImDrawList& p, float x0, float x1, float y) {
  for (const Stripe& s : STRIPES) p.AddRectFilled(ImVec2(x0, y + s.from), ImVec2(x1, y + s.to), s.colour.u32());
}

void vertical_band(ImDrawList& p, float y0, float y1, float x) {
  for (const Stripe& s : STRIPES) p.AddRectFilled(ImVec2(x + s.from, y0), ImVec2(x + s.to, y1), s.colour.u32());
}

void gem(ImDrawList& p, float cx, float cy) {
  const float d = BORDER_DEPTH;
  p.AddRectFilled(ImVec2(cx, cy), ImVec2(cx + d, cy + d), Rgb{0, 96, 0}.u32());
  p.AddRectFilled(ImVec2(cx + 2, cy + 2), ImVec2(cx + d - 2, cy + d - 2), Rgb{0, 170, 0}.u32());
  p.AddRectFilled(ImVec2(cx + 3, cy + 3), ImVec2(cx + 3 + 0.45f * d, cy + 3 + 0.45f * d), Rgb{125, 255, 125}.u32());
  p.AddRectFilled(ImVec2(cx + 3, cy + 3), ImVec2(cx + 6, cy + 6), WHITE.u32());
}

}  // namespace

void draw_frame_border(ImDrawList& p, ImVec2 min, ImVec2 max) {
  const float d = BORDER_DEPTH;
  p.AddRectFilled(min, max, BLACK.u32());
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
