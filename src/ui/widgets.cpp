#include "ui/widgets.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "look/border.hpp"
#include "look/palette.hpp"
#include "look/scale.hpp"
#include "ui/focus.hpp"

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

void outline(ImDrawList& p, ImVec2 min, ImVec2 max, Rgb colour, float line) {
  // The toolkit strokes lines thicker than a pixel across pixel edges; filled strips stay sharp.
  look::add_ring(p, min, max, ImVec2(min.x + line, min.y + line), ImVec2(max.x - line, max.y - line), colour.u32());
}

void space(float n) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->DC.CursorPos.y += px(n);
  w->DC.CursorMaxPos.y = ImMax(w->DC.CursorMaxPos.y, w->DC.CursorPos.y);
}

void same_row(float n) { ImGui::SameLine(0, ImGui::GetStyle().ItemSpacing.x + px(n)); }

void text(Rgb colour, std::string_view s, ImFont* font) {
  if (font != nullptr) ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
  ImGui::TextUnformatted(s.data(), s.data() + s.size());
  ImGui::PopStyleColor();
  if (font != nullptr) ImGui::PopFont();
}

namespace {

// The length of the UTF-8 character that starts with this byte.
std::size_t character_length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  return byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
}

// One line of the text without line breaks, broken into `out` at spaces to `width`.
void wrap_line(std::string_view line, float width, const ImFont& font, float size, std::string& out) {
  const auto wide = [&](std::size_t from, std::size_t to) {
    return font.CalcTextSizeA(size, FLT_MAX, 0, line.data() + from, line.data() + to).x > width;
  };
  std::size_t start = 0;  // where the line being filled starts
  std::size_t end = 0;    // where its last word ends
  bool has_word = false;
  for (std::size_t at = 0;;) {
    const std::size_t word = line.find_first_not_of(' ', at);
    if (word == std::string_view::npos) break;
    const std::size_t word_end = std::min(line.find(' ', word), line.size());
    if (has_word && wide(start, word_end)) {
      out.append(line.substr(start, end - start)).push_back('\n');
      start = word;
    }
    // Only a word wider than a line of its own is broken inside, at the last character that fits.
    while (wide(start, word_end)) {
      std::size_t cut = start + character_length(line[start]);
      for (std::size_t next = cut; next < word_end && !wide(start, next); next += character_length(line[next]))
        cut = next;
      if (cut <= word) break;  // leading spaces alone fill the line: the word follows as it is
      out.append(line.substr(start, cut - start)).push_back('\n');
      start = cut;
    }
    end = word_end;
    has_word = true;
    at = word_end;
  }
  out.append(line.substr(start, (has_word ? end : line.size()) - start));
}

}  // namespace

std::string wrap_at_spaces(std::string_view s, float width) {
  const ImFont& font = *ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t line_end = std::min(s.find('\n', at), s.size());
    wrap_line(s.substr(at, line_end - at), width, font, size, out);
    if (line_end == s.size()) break;
    out.push_back('\n');
    at = line_end + 1;
  }
  return out;
}

void wrapped_text(Rgb colour, std::string_view s) {
  // The toolkit's own wrapping breaks after punctuation too, which splits file names like
  // "PIC.DAX" across lines.
  const float width = ImGui::CalcWrapWidthForPos(ImGui::GetCursorScreenPos(), 0.0f);
  text(colour, wrap_at_spaces(s, width));
}

bool button(const char* label, bool enabled, const char* hover, const ButtonLook& look) {
  if (look.font != nullptr) ImGui::PushFont(look.font);
  int vars = 0;
  if (look.padding.x >= 0) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(px(look.padding.x), px(look.padding.y)));
    ++vars;
  }
  if (look.outline_width != 1) {
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, line_px(look.outline_width));
    ++vars;
  }
  const ImGuiID id = ImGui::GetID(label);
  const bool keyed = pressed_by_key(id);
  int colours = push_state_colours(id, false, look.text);
  if (look.outline) {
    ImGui::PushStyleColor(ImGuiCol_Border, look.outline->vec4());
    ++colours;
  }
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::Button(label, ImVec2(px(look.size.x), px(look.size.y)));
  ImGui::EndDisabled();
  ImGui::PopStyleColor(colours);
  ImGui::PopStyleVar(vars);
  if (look.font != nullptr) ImGui::PopFont();
  note(label);
  focus_stop(id, enabled);
  hover_text(hover);
  return (clicked || keyed) && enabled;
}

bool check_box(const char* label, bool& value) {
  const ImGuiID id = ImGui::GetID(label);
  const bool keyed = pressed_by_key(id);
  const int colours = push_state_colours(id);
  bool changed = ImGui::Checkbox(label, &value);
  ImGui::PopStyleColor(colours);
  if (keyed) {
    value = !value;
    changed = true;
  }
  note(label);
  focus_stop(id, true);
  return changed;
}

bool section_header(const char* label, bool open_at_first, ImFont* font, std::optional<Rgb> text_colour) {
  if (font != nullptr) ImGui::PushFont(font);
  const ImGuiID id = ImGui::GetID(label);
  const int colours = push_state_colours(id, false, text_colour);
  ImGui::PushStyleColor(ImGuiCol_Header, WIDGET_FILL.vec4());
  if (pressed_by_key(id))
    ImGui::SetNextItemOpen(ImGui::GetStateStorage()->GetInt(id, 0) == 0);
  else if (open_at_first)
    ImGui::SetNextItemOpen(true, ImGuiCond_FirstUseEver);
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
  focus_stop(id, true);
  return open;
}

bool choice(const char* id, float width, std::span<const char* const> labels, int& current) {
  const ImGuiID combo_id = ImGui::GetID(id);
  // The toolkit keys the list's pop-up this way.
  const ImGuiID popup_id = ImHashStr("##ComboPopup", 0, combo_id);
  const bool open = ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None);
  const bool opened_by_key = !open && pressed_by_key(combo_id);
  if (opened_by_key) ImGui::OpenPopupEx(popup_id);
  ImGui::SetNextItemWidth(px(width));
  const int colours = push_state_colours(combo_id, open);
  const bool showing = ImGui::BeginCombo(id, labels[static_cast<std::size_t>(current)]);
  ImGui::PopStyleColor(colours);
  note(id);
  focus_stop(combo_id, true);
  if (!showing) return false;
  bool changed = false, chosen = false;
  begin_focus_list();
  for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
    const char* label = labels[static_cast<std::size_t>(i)];
    const bool selected = i == current;
    const ImGuiID entry = ImGui::GetID(label);
    // Opened from the keyboard, the list starts at the current entry.
    if (opened_by_key && selected) focus_on(entry);
    const bool keyed = pressed_by_key(entry);
    const int entry_colours = push_state_colours(entry);
    if ((ImGui::Selectable(label, selected) || keyed) && !selected) {
      current = i;
      changed = true;
    }
    chosen |= keyed;
    ImGui::PopStyleColor(entry_colours);
    if (selected)
      outline(*ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), PALE_YELLOW, line_px(1));
    note(label);
    focus_stop(entry, true);
  }
  end_focus_list();
  // Enter or Space takes an entry, Escape leaves the list as it was; the focus goes back to it.
  if (chosen || take_escape()) {
    ImGui::CloseCurrentPopup();
    focus_on(combo_id);
  }
  ImGui::EndCombo();
  return changed;
}

FieldEvents text_field(const char* id, std::string& text, float width) {
  const ImGuiID field = ImGui::GetID(id);
  // Reached by Tab, or Enter on it: ready for typing.
  if (focus_arrived(field) || pressed_by_key(field)) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(px(width));
  const int colours = push_state_colours(field);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, Rgb{10, 10, 10}.vec4());
  FieldEvents events;
  events.edited = ImGui::InputText(id, text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                                   resize_string, &text);
  events.lost_focus = ImGui::IsItemDeactivated();
  ImGui::PopStyleColor(colours + 1);
  note(id);
  focus_stop(field, true);
  return events;
}

void release_field(const char* id) {
  if (ImGui::GetActiveID() == ImGui::GetID(id)) ImGui::ClearActiveID();
}

}  // namespace zor::ui
