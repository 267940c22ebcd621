#include "ui/screen.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>

#include "look/border.hpp"
#include "look/scale.hpp"
#include "look/theme.hpp"
#include "look/title.hpp"
#include "core/build_constants.hpp"
#include "ui/focus.hpp"
#include "ui/widgets.hpp"

namespace zor::ui {

using namespace look;

namespace {

void help_button(App& app) {
  const ImVec2 back = ImGui::GetCursorScreenPos();
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  ImGui::SetCursorScreenPos(ImVec2(right - px(64), back.y));
  ButtonLook look;
  look.size = ImVec2(64, 24);
  if (button(app.show_help ? "Back###help" : "Help###help", true, nullptr, look)) {
    app.show_help = !app.show_help;
    reset_focus();
  }
  // The help pages start at their Back button, the main screen at PLAY.
  if (app.show_help) prefer_focus(ImGui::GetItemID());
  ImGui::SetCursorScreenPos(back);
}

void hall_row(App& app, const HallFrames* frames, bool ready, bool busy, Window& window) {
  if (frames != nullptr)
    draw_hall_picture(*frames, ImGui::GetTime(), [&](std::chrono::nanoseconds d) { window.request_repaint(d); });
  else
    ImGui::Dummy(hall_box_size());
  same_row(12);
  ImGui::BeginGroup();
  space(26);
  draw_title(25);
  text(LAVENDER, SUBTITLE_TEXT, font(Face::Mono, 15));
  space(4);
  text(LIGHT_GOLD, "The 1991 online Vellmark game, back on line");
  space(18);
  if (ready) {
    ButtonLook play;
    play.text = LIGHT_GREEN;
    play.outline = LIGHT_GOLD;
    play.outline_width = 2;
    play.padding = ImVec2(66, 10);
    play.font = font(Face::Mono, 26);
    if (button(PLAY_TEXT, !busy, nullptr, play)) {
      app.launcher.play();
    }
    prefer_focus(ImGui::GetItemID());
  }
  ImGui::EndGroup();
}

void footer() {
  ImFont* small = font(Face::Body, SMALL_SIZE);
  const float bottom = ImGui::GetWindowPos().y + ImGui::GetWindowContentRegionMax().y;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Anchored to the bottom edge, descenders too (hinted, they may reach below the line height);
  // pushed below the content rather than over it.
  const float height = ImMax(small->FontSize, small->Ascent - small->Descent);
  ImGui::SetCursorScreenPos(ImVec2(at.x, ImMax(at.y, bottom - height)));
  text(OLIVE_GREY, fmt::format("Launcher {}  \u00b7  {}  \u00b7  runs in DOSBox Staging (GPL)", LAUNCHER_VERSION, SITE),
       small);
}

}  // namespace

void draw_screen(App& app, const HallFrames* frames, bool busy, Window& window, Desktop& desktop) {
  const ImGuiViewport& view = *ImGui::GetMainViewport();
  draw_frame_border(*ImGui::GetBackgroundDrawList(), view.Pos,
                    ImVec2(view.Pos.x + view.Size.x, view.Pos.y + view.Size.y));
  help_button(app);
  if (app.show_help && take_escape()) {
    app.show_help = false;
    reset_focus();
  }
  if (app.show_help) {
    draw_help(app.launcher.data_dir(), MODIFIER);
    return;
  }
  const bool ready = app.launcher.game_ready();
  hall_row(app, frames, ready, busy, window);
  space(12);
  if (app.launcher.updates().launcher_offer) {
    draw_update_line(app);
    space(6);
  }
  if (!app.launcher.runtime()) {
    wrapped_text(LIGHT_RED, app.launcher.runtime().error());
    // Every such message is the unpacking's, which each start tries again.
    space(6);
    wrapped_text(OLIVE_GREY,
                 "Close the launcher and start it again: it unpacks DOSBox anew. If this message comes back, "
                 "please download ZOR Ascendra again.");
    return;
  }
  if (ready)
    draw_main_controls(app, busy, window, desktop);
  else
    draw_first_run(app, busy, desktop);
  space(10);
  const StatusMessage& status = app.launcher.status();
  if (!status.text.empty()) wrapped_text(status.is_error ? LIGHT_RED : LIGHT_GREEN, status.text);
  footer();
}

void draw_first_run(App& app, bool busy, Desktop& desktop) {
  wrapped_text(PALE_YELLOW,
               "First, add your own copy of the game: Grimholt version 2.22 (the files with GAME.EXE). "
               "We can't include it - you add it once and it is kept here.");
  space(8);
  if (button("Choose game folder...", !busy)) app.launcher.import_chosen(desktop.choose_folder("The folder with GAME.EXE"));
  prefer_focus(ImGui::GetItemID());
  same_row();
  if (button("Choose .zip file...", !busy)) app.launcher.import_chosen(desktop.choose_zip_file());
  text(OLIVE_GREY, "...or drag the folder or .zip onto this window.");
}

void draw_update_line(App& app) {
  const LauncherOffer& offer = *app.launcher.updates().launcher_offer;
  if (const auto percent = self_update_percent(app.launcher.updates())) {
    text(LIGHT_GOLD, fmt::format("Updating the launcher to {}... {}%", offer.version, *percent));
    return;
  }
  ImGui::AlignTextToFramePadding();
  text(LIGHT_GOLD, fmt::format("New launcher {} is ready.", offer.version));
  same_row();
  ButtonLook green;
  green.text = LIGHT_GREEN;
  if (button("Update now", !app.launcher.playing(), "Downloads it, then starts it in place of this one", green))
    app.launcher.start_self_update();
}

}  // namespace zor::ui
