#include "ui/focus.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "look/palette.hpp"
#include "look/scale.hpp"
#include "ui/widgets.hpp"

namespace zor::ui {

namespace {

struct Stop {
  ImGuiID id;
  bool enabled;
};

struct FocusState {
  ImGuiContext* context = nullptr;  // the state belongs to one toolkit context
  ImGuiID focused = 0;
  ImGuiID preferred = 0;
  bool outlined = false;
  ImGuiID arrived = 0;
  bool activate = false;
  bool escape = false;
  bool in_list = false;
  std::vector<Stop> stops, last_stops;  // in drawing order, this frame and the last
  std::vector<Stop> list, last_list;    // those of an open drop-down list
};

FocusState& state() {
  static FocusState s;
  if (s.context != ImGui::GetCurrentContext()) {
    s = FocusState();
    s.context = ImGui::GetCurrentContext();
    // Forgotten with its context: a new one may be made at the same address.
    ImGuiContextHook forget;
    forget.Type = ImGuiContextHookType_Shutdown;
    forget.Callback = [](ImGuiContext*, ImGuiContextHook*) { s = FocusState(); };
    ImGui::AddContextHook(s.context, &forget);
  }
  return s;
}

bool key(ImGuiKey k, bool repeat = false) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(k), repeat); }

// The next enabled stop after the focused one (before it when `back`), wrapping around; the
// first (last) when the focused one is not among them.
ImGuiID step(const std::vector<Stop>& stops, ImGuiID from, bool back) {
  const auto n = static_cast<std::ptrdiff_t>(stops.size());
  if (n == 0) return from;
  const auto at = std::find_if(stops.begin(), stops.end(), [&](const Stop& s) { return s.id == from; });
  std::ptrdiff_t i = at == stops.end() ? (back ? 0 : -1) : at - stops.begin();
  for (std::ptrdiff_t k = 0; k < n; ++k) {
    i = ((back ? i - 1 : i + 1) % n + n) % n;
    if (stops[static_cast<std::size_t>(i)].enabled) return stops[static_cast<std::size_t>(i)].id;
  }
  return from;
}

bool contains(const std::vector<Stop>& stops, ImGuiID id) {
  return std::any_of(stops.begin(), stops.end(), [&](const Stop& s) { return s.id == id; });
}

}  // namespace

void begin_keyboard_frame() {
  FocusState& s = state();
  s.last_stops = std::exchange(s.stops, {});
  s.last_list = std::exchange(s.list, {});
  s.arrived = 0;
  s.activate = s.escape = false;
  const ImGuiIO& io = ImGui::GetIO();
  if (io.MouseClicked[0]) s.outlined = false;

  if (key(ImGuiKey_Tab, true) && !io.KeyCtrl && !io.KeyAlt) {
    // Leaving a text field for the next control ends its editing.
    if (ImGui::GetActiveID() != 0) ImGui::ClearActiveID();
    s.focused = step(s.last_list.empty() ? s.last_stops : s.last_list, s.focused, io.KeyShift);
    s.arrived = s.focused;
    s.outlined = true;
    return;
  }
  // Keys typed into a text field, or pressed while the mouse holds a control, are theirs.
  if (ImGui::GetActiveID() != 0) return;
  if (key(ImGuiKey_Enter) || key(ImGuiKey_KeyPadEnter) || key(ImGuiKey_Space)) {
    s.activate = s.focused != 0;
    s.outlined = true;
  }
  s.escape = key(ImGuiKey_Escape);
}

void end_keyboard_frame() {
  FocusState& s = state();
  if (!contains(s.stops, s.focused) && !contains(s.list, s.focused))
    s.focused = contains(s.stops, s.preferred) ? s.preferred : 0;
  s.preferred = 0;
}

bool pressed_by_key(ImGuiID id) {
  FocusState& s = state();
  // One press presses one control: a list opened by Enter does not take its entry at once.
  if (!s.activate || s.focused != id) return false;
  s.activate = false;
  return true;
}

bool focus_arrived(ImGuiID id) { return state().arrived == id; }

void focus_stop(ImGuiID id, bool enabled) {
  FocusState& s = state();
  (s.in_list ? s.list : s.stops).push_back({id, enabled});
  // A click moves the focus too, so Tab goes on from there.
  if (ImGui::IsItemActivated()) s.focused = id;
  if (s.focused != id) return;
  const ImRect item(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  if (s.arrived == id) ImGui::ScrollToRect(ImGui::GetCurrentWindow(), item);
  if (!s.outlined) return;
  // Around the control's own outline, clear of it, in the outline colour of a selected entry;
  // whole pixels, so it stays sharp. It may reach past the area that holds the control (the
  // help pages' scrolling area), not further.
  const float gap = look::whole_px(2), line = look::line_px(1), out = gap + line;
  ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  clip.Expand(out);
  ImDrawList& p = *ImGui::GetWindowDrawList();
  p.PushClipRect(clip.Min, clip.Max, false);
  outline(p, ImVec2(item.Min.x - out, item.Min.y - out), ImVec2(item.Max.x + out, item.Max.y + out), look::PALE_YELLOW,
          line);
  p.PopClipRect();
}

void begin_focus_list() { state().in_list = true; }
void end_focus_list() { state().in_list = false; }

void focus_on(ImGuiID id) { state().focused = id; }

ImGuiID focused_control() { return state().focused; }

void prefer_focus(ImGuiID id) { state().preferred = id; }

void reset_focus() { state().focused = 0; }

bool take_escape() { return std::exchange(state().escape, false); }

}  // namespace zor::ui
