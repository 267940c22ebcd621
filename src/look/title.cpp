/*
 * Paints one text four times in a monospace font, later layers covering earlier ones: two offset
 * shadows, then the face and its edge.
 */
#include "look/title.hpp"

#include <imgui.h>

#include <cfloat>

#include "look/palette.hpp"
#include "look/scale.hpp"
#include "look/theme.hpp"

namespace zor::look {

void draw_title(float size) {
  ImFont* mono = font(Face::Mono, size);
  const float pixels = mono->FontSize;
  const ImVec2 text = mono->CalcTextSizeA(pixels, FLT_MAX, 0, TITLE_TEXT);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Claims layout room; the extra px(4) fits the furthest shadow, which the draw list would not
  // reserve.
  ImGui::Dummy(ImVec2(text.x + px(4), text.y + px(4)));
  ImDrawList& p = *ImGui::GetWindowDrawList();
  const auto paint = [&](float dx, float dy, Rgb colour) {
    p.AddText(mono, pixels, ImVec2(at.x + px(dx), at.y + px(dy)), colour.u32(), TITLE_TEXT);
  };
  paint(4, 4, Rgb{160, 0, 0});
  paint(2, 2, Rgb{0, 160, 160});
  paint(0, 0, Rgb{232, 232, 244});
  paint(0.8f, 0, Rgb{200, 200, 224});
}

}  // namespace zor::look
