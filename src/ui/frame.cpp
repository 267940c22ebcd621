#include "ui/frame.hpp"

#include <imgui.h>

#include "game/game_copy.hpp"
#include "game/import.hpp"
#include "ui/screen.hpp"

namespace zor::ui {

using namespace std::chrono_literals;

void on_frame(App& app, Window& window, Desktop& desktop) {
  if (auto ended = poll_emulator(app.emulator)) set_status(app, std::move(*ended));

  take_update_report(app.updates, app.data_dir);

  // After the emulator watch, so an update waiting for the game to end goes in the very frame
  // the end is seen, and its message replaces the farewell.
  if (auto installed = install_pending_hall_update(app.updates, app.data_dir, app.settings, app.emulator.has_value(),
                                                       game_copy_present(app.data_dir)))
    set_status(app, std::move(*installed));

  if (auto end = take_self_update_outcome(app.updates)) {
    if (end->status) set_status(app, std::move(*end->status));
    if (end->close_window) window.close();
  }

  if (app.updates.awaiting_worker()) window.request_repaint(200ms);
  const bool busy = app.busy();
  if (busy) window.request_repaint(500ms);

  const auto dropped = window.take_dropped();
  if (!dropped.empty() && !busy) {
    GameContext game = app.game();
    set_status(app, import_game_copy(game, dropped.front()));
  }

  if (!app.hall_frames)
    app.hall_frames = look::make_hall_frames(
        [&](std::span<const std::uint8_t> rgba, int w, int h) { return window.make_texture(rgba, w, h); },
        ImGui::GetTime());

  const ImGuiViewport& view = *ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(view.Pos);
  ImGui::SetNextWindowSize(view.Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(PANEL_MARGIN, PANEL_MARGIN));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##panel", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar(2);
  draw_screen(app, app.hall_frames ? &*app.hall_frames : nullptr, busy, window, desktop);
  ImGui::End();
}

}  // namespace zor::ui
