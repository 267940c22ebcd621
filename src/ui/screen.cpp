#include "ui/screen.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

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

// The footer's top, anchored to the bottom edge of the content area with its descenders (hinted,
// they may reach below the line height).
float footer_top() {
  const ImFont* small = font(Face::Body, SMALL_SIZE);
  const float bottom = ImGui::GetWindowPos().y + ImGui::GetWindowContentRegionMax().y;
  return bottom - ImMax(small->FontSize, small->Ascent - small->Descent);
}

void footer() {
  ImFont* small = font(Face::Body, SMALL_SIZE);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Pushed below the content rather than over it.
  ImGui::SetCursorScreenPos(ImVec2(at.x, ImMax(at.y, footer_top())));
  text(OLIVE_GREY, fmt::format("Launcher {}  \u00b7  {}  \u00b7  runs in DOSBox Staging (GPL)", LAUNCHER_VERSION, SITE),
       small);
}

// The status between the controls and the footer. One too long for the room left there (the
// "Missing:" list under an open "Advanced" section) is shown in whole lines that scroll, a new
// text from its first line.
void status_line(const StatusMessage& status) {
  const Rgb colour = status.is_error ? LIGHT_RED : LIGHT_GREEN;
  const float line = ImGui::GetTextLineHeight();
  const float room = footer_top() - ImGui::GetStyle().ItemSpacing.y - ImGui::GetCursorScreenPos().y;
  const float width = ImGui::GetContentRegionAvail().x;
  const std::string lines = wrap_at_spaces(status.text, width);
  const auto count = static_cast<float>(std::ranges::count(lines, '\n') + 1);
  if (count * line <= room) {
    text(colour, lines);
    return;
  }
  // The toolkit keeps the area's scroll position; which text it belongs to is kept beside it.
  const ImGuiID id = ImGui::GetID("##status");
  const ImGuiID shown_key = ImGui::GetID("##status shown");
  ImGuiStorage& memory = *ImGui::GetStateStorage();
  const auto shown = static_cast<int>(ImHashStr(status.text.data(), status.text.size()));
  if (memory.GetInt(shown_key, 0) != shown) {
    memory.SetInt(shown_key, shown);
    ImGui::SetNextWindowScroll(ImVec2(0, 0));
  }
  const float visible = ImMax(1.0f, std::floor(room / line));
  // The wheel is ours: it moves whole lines, so no line shows cut in half at the area's edge.
  ImGui::BeginChild(id, ImVec2(width, visible * line), false,
                    ImGuiWindowFlags_AlwaysVerticalScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                        ImGuiWindowFlags_NoNavInputs);
  const float wheel = ImGui::GetIO().MouseWheel;
  if (wheel != 0 && ImGui::IsWindowHovered()) {
    // A notch moves up to three lines, fewer when fewer show; a touchpad's fraction of one, a line.
    const float by = wheel * ImClamp(visible - 1, 1.0f, 3.0f);
    const float moved = std::abs(by) < 1 ? std::copysign(1.0f, by) : std::round(by);
    const float first = std::round(ImGui::GetScrollY() / line);
    ImGui::SetScrollY(ImClamp((first - moved) * line, 0.0f, ImGui::GetScrollMaxY()));
  }
  wrapped_text(colour, status.text);
  ImGui::EndChild();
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
  if (!status.text.empty()) status_line(status);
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
