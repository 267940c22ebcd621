#include "ui/widgets.hpp"

#include <imgui_internal.h>

#include <cstring>

#include "look/palette.hpp"

namespace zor::ui {

using namespace look;

namespace {

ItemLog* item_log = nullptr;

void note(const char* label) {
  if (item_log == nullptr) return;
  const char* end = std::strstr(label, "##");
  const std::string visible = end != nullptr ? std::string(label, end) : std::string(label);
  const ImGuiContext& g = *GImGui;
  (*item_log)[visible.empty() ? std::string(label) : visible] =
      DrawnItem{g.LastItemData.ID, g.LastItemData.Rect.Min, g.LastItemData.Rect.Max,
                (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0};
}

// Hovered or pressed, as the toolkit saw it in the last frame (a frame is drawn after every input).
bool is_hot(ImGuiID id) {
  const ImGuiContext& g = *GImGui;
  return g.HoveredIdPreviousFrame == id || g.ActiveId == id;
}

// Pushes the outline, text and mark colours of a widget's state; returns how many were pushed.
int push_state_colours(ImGuiID id, bool open = false, std::optional<Rgb> fixed_text = std::nullopt) {
  const bool hot = is_hot(id);
  const Rgb outline = hot ? LIGHT_MAGENTA : open ? LIGHT_GOLD : DARK_GOLD;
  const Rgb text = fixed_text ? *fixed_text : hot ? LIGHT_MAGENTA : LIGHT_CYAN;
  ImGui::PushStyleColor(ImGuiCol_Border, outline.vec4());
  ImGui::PushStyleColor(ImGuiCol_Text, text.vec4());
  ImGui::PushStyleColor(ImGuiCol_CheckMark, text.vec4());
  return 3;
}

void hover_text(const char* text) {
  if (text != nullptr && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::PushStyleColor(ImGuiCol_Text, PALE_YELLOW.vec4());
    ImGui::SetTooltip("%s", text);
    ImGui::PopStyleColor();
  }
}

int resize_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* s = static_cast<std::string*>(data->UserData);
    s->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = s->data();
  }
  return 0;
}

}  // namespace

void set_item_log(ItemLog* log) { item_log = log; }

void space(float n) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->DC.CursorPos.y += n;
  w->DC.CursorMaxPos.y = ImMax(w->DC.CursorMaxPos.y, w->DC.CursorPos.y);
}

void same_row(float n) { ImGui::SameLine(0, ImGui::GetStyle().ItemSpacing.x + n); }

void text(Rgb colour, std::string_view s, ImFont* font) {
  if (font != nullptr) ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
  ImGui::TextUnformatted(s.data(), s.data() + s.size());
  ImGui::PopStyleColor();
  if (font != nullptr) ImGui::PopFont();
}

void wrapped_text(Rgb colour, std::string_view s) {
  ImGui::PushTextWrapPos(0.0f);
  text(colour, s);
  ImGui::PopTextWrapPos();
}

bool button(const char* label, bool enabled, const char* hover, const ButtonLook& look) {
  if (look.font != nullptr) ImGui::PushFont(look.font);
  int vars = 0;
  if (look.padding.x >= 0) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, look.padding);
    ++vars;
  }
  if (look.outline_width != 1) {
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, look.outline_width);
    ++vars;
  }
  int colours = push_state_colours(ImGui::GetID(label), false, look.text);
  if (look.outline) {
    ImGui::PushStyleColor(ImGuiCol_Border, look.outline->vec4());
    ++colours;
  }
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::Button(label, look.size);
  ImGui::EndDisabled();
  ImGui::PopStyleColor(colours);
  ImGui::PopStyleVar(vars);
  if (look.font != nullptr) ImGui::PopFont();
  note(label);
  hover_text(hover);
  return clicked && enabled;
}

bool check_box(const char* label, bool& value) {
  const int colours = push_state_colours(ImGui::GetID(label));
  const bool changed = ImGui::Checkbox(label, &value);
  ImGui::PopStyleColor(colours);
  note(label);
  return changed;
}

bool section_header(const char* label, bool open_at_first, ImFont* font, std::optional<Rgb> text_colour) {
  if (font != nullptr) ImGui::PushFont(font);
  const int colours = push_state_colours(ImGui::GetID(label), false, text_colour);
  ImGui::PushStyleColor(ImGuiCol_Header, WIDGET_FILL.vec4());
  if (open_at_first) ImGui::SetNextItemOpen(true, ImGuiCond_FirstUseEver);
  // A framed header reaches half the window's padding beyond the content area, over the
  // painted border; it keeps to the content area here.
  ImGuiWindow& window = *ImGui::GetCurrentWindow();
  const float padding = window.WindowPadding.x;
  window.WindowPadding.x = 0;
  const bool open = ImGui::CollapsingHeader(label);
  window.WindowPadding.x = padding;
  ImGui::PopStyleColor(colours + 1);
  if (font != nullptr) ImGui::PopFont();
  note(label);
  return open;
}

bool choice(const char* id, float width, std::span<const char* const> labels, int& current) {
  const ImGuiID combo_id = ImGui::GetID(id);
  // The toolkit keys the list's pop-up this way.
  const bool open = ImGui::IsPopupOpen(ImHashStr("##ComboPopup", 0, combo_id), ImGuiPopupFlags_None);
  ImGui::SetNextItemWidth(width);
  const int colours = push_state_colours(combo_id, open);
  const bool showing = ImGui::BeginCombo(id, labels[static_cast<std::size_t>(current)]);
  ImGui::PopStyleColor(colours);
  note(id);
  if (!showing) return false;
  bool changed = false;
  for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
    const char* label = labels[static_cast<std::size_t>(i)];
    const bool selected = i == current;
    const int entry_colours = push_state_colours(ImGui::GetID(label));
    if (ImGui::Selectable(label, selected) && !selected) {
      current = i;
      changed = true;
    }
    ImGui::PopStyleColor(entry_colours);
    if (selected)
      ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), PALE_YELLOW.u32());
    note(label);
  }
  ImGui::EndCombo();
  return changed;
}

FieldEvents text_field(const char* id, std::string& text, float width) {
  ImGui::SetNextItemWidth(width);
  const int colours = push_state_colours(ImGui::GetID(id));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, Rgb{10, 10, 10}.vec4());
  FieldEvents events;
  events.edited = ImGui::InputText(id, text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                                   resize_string, &text);
  events.lost_focus = ImGui::IsItemDeactivated();
  ImGui::PopStyleColor(colours + 1);
  note(id);
  return events;
}

void release_field(const char* id) {
  if (ImGui::GetActiveID() == ImGui::GetID(id)) ImGui::ClearActiveID();
}

}  // namespace zor::ui
