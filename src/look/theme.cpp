#include "look/theme.hpp"

#include <initializer_list>

#include "look/palette.hpp"
#include "look/scale.hpp"

namespace zor::look {

void apply_theme() {
  ImGuiStyle& style = ImGui::GetStyle();
  style = ImGuiStyle();
  ImGui::StyleColorsDark(&style);
  ImVec4* c = style.Colors;

  c[ImGuiCol_WindowBg] = BLACK.vec4();
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = Rgb{8, 8, 0}.vec4();
  c[ImGuiCol_Border] = DARK_GOLD.vec4();
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_Separator] = DARK_GOLD.vec4();
  c[ImGuiCol_Text] = PALE_YELLOW.vec4();
  c[ImGuiCol_TableRowBgAlt] = Rgb{20, 20, 8}.vec4();

  // Interactive widgets share one fill in every state; their outline and text colours follow
  // the state (see the widgets of the screens).
  for (ImGuiCol col : {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_Button,
                       ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive, ImGuiCol_HeaderHovered,
                       ImGuiCol_HeaderActive})
    c[col] = WIDGET_FILL.vec4();
  c[ImGuiCol_Header] = BLUE.vec4();  // the selected entry of a list
  c[ImGuiCol_CheckMark] = LIGHT_CYAN.vec4();

  style.ChildBorderSize = 0;
  style.FrameRounding = 0;
  style.GrabRounding = 0;
  style.PopupRounding = 0;
  style.WindowRounding = 0;
  style.ItemSpacing = ImVec2(8, 6);
  style.FramePadding = ImVec2(10, 4);
  // Every length of the theme, the toolkit's own defaults too, in device pixels; outlines stay
  // whole pixels so they do not blur.
  style.ScaleAllSizes(display_scale());
  style.WindowBorderSize = line_px(1);
  style.PopupBorderSize = line_px(1);
  style.FrameBorderSize = line_px(1);

  ImGuiIO& io = ImGui::GetIO();
  // Nothing of the toolkit's memory (open sections, scroll positions) outlives a run.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  load_fonts(*io.Fonts);
}

}  // namespace zor::look
