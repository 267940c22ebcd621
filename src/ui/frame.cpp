/*
 * Runs one frame: the launcher's news first, then repaint requests, a dropped file and the hall
 * pictures, and last the screen in a borderless panel over the whole window. The busy flag is read
 * once after poll, so the import and the screen go by the same answer.
 */
#include "ui/frame.hpp"

#include <imgui.h>

#include "look/scale.hpp"
#include "ui/focus.hpp"
#include "ui/screen.hpp"

namespace zor::ui {

using namespace std::chrono_literals;

void on_frame(App& app, Window& window, Desktop& desktop) {
  if (window.take_focus_gained()) app.launcher.recheck_game_copy();
  // The new launcher has taken over: nothing more is done here, not even a click of this frame.
  if (app.launcher.poll()) {
    window.close();
    return;
  }

  // The window sleeps until input or a requested repaint, so without these requests a worker's
  // report would wait for the next input. The nearest request wins: 200 ms when both are made.
  if (app.launcher.awaiting_worker()) window.request_repaint(200ms);
  const bool busy = app.launcher.busy();
  if (busy) window.request_repaint(500ms);

  const auto dropped = window.take_dropped();
  if (!dropped.empty() && !busy) {
    app.launcher.import(dropped.front());
  }

  if (!app.hall_frames)
    app.hall_frames = look::make_hall_frames(
        [&](std::span<const std::uint8_t> rgba, int w, int h) { return window.make_texture(rgba, w, h); },
        ImGui::GetTime());

  const ImGuiViewport& view = *ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(view.Pos);
  ImGui::SetNextWindowSize(view.Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(look::px(PANEL_MARGIN), look::px(PANEL_MARGIN)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  // The keyboard is the launcher's own (ui/focus.hpp), not the toolkit's navigation.
  ImGui::Begin("##panel", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoNavInputs);
  ImGui::PopStyleVar(2);
  // These two calls must enclose draw_screen: the first moves the focus among the last frame's
  // stops, the second checks it against those just drawn.
  begin_keyboard_frame();
  draw_screen(app, app.hall_frames ? &*app.hall_frames : nullptr, busy, window, desktop);
  end_keyboard_frame();
  ImGui::End();
}

}  // namespace zor::ui
