// The controls of the main screen once the game is ready, with the "Advanced" section.
#include <fmt/format.h>

#include <array>

#include "core/data_folder.hpp"
#include "core/build_constants.hpp"
#include "ui/screen.hpp"
#include "ui/focus.hpp"
#include "ui/widgets.hpp"

namespace zor::ui {

using namespace look;

namespace {

constexpr std::array<Picture, 3> PICTURES = {Picture::Sharp, Picture::PixelPerfect, Picture::Crt};
constexpr std::array<const char*, 3> PICTURE_LABELS = {"Sharp, fills the screen (recommended)",
                                                       "Pixel-perfect (may leave wider borders)",
                                                       "Old monitor look (CRT)"};
constexpr const char* SERVER_FIELD = "##server";

int picture_index(Picture p) {
  for (std::size_t i = 0; i < PICTURES.size(); ++i)
    if (PICTURES[i] == p) return static_cast<int>(i);
  return 0;
}

void advanced(App& app, bool busy, Window& window, Desktop& desktop) {
  ImGui::AlignTextToFramePadding();
  text(LIGHT_GREEN, "Server:");
  same_row();
  // Typed into the settings as it is edited; written once the field is left.
  if (text_field(SERVER_FIELD, app.settings.server, 260).lost_focus) app.save_settings();
  same_row();
  // A small button, centred on the row.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ImGui::GetStyle().FramePadding.y);
  ButtonLook small;
  small.padding = ImVec2(6, 0);
  if (button("Default", true, nullptr, small)) {
    release_field(SERVER_FIELD);
    app.change_settings([](Settings& s) { s.server = std::string(DEFAULT_SERVER); });
  }

  if (button("Open game folder")) desktop.show_in_explorer(game_dir(app.data_dir));
  same_row();
  if (button("Show DOSBox log")) desktop.show_in_explorer(app.data_dir / "dosbox.log");
  same_row();
  if (button("Add a different copy...", !busy))
    app.import_chosen(desktop.choose_folder("The folder with GAME.EXE"));

  if (app.confirm_remove && take_escape()) app.confirm_remove = false;
  if (!app.confirm_remove) {
    if (button("Remove from this PC...", !busy)) app.confirm_remove = true;
    return;
  }
  wrapped_text(PALE_YELLOW,
               fmt::format("Deletes your game files, saved account and settings, {}. Your characters stay on the server.",
                           "the shortcuts and this program"));
  if (button("Yes, remove")) {
    app.confirm_remove = false;
    desktop.remove_everything(app.data_dir);
    window.close();
  }
  same_row();
  if (button("Cancel")) app.confirm_remove = false;
}

}  // namespace

void draw_main_controls(App& app, bool busy, Window& window, Desktop& desktop) {
  ImGui::AlignTextToFramePadding();
  text(LIGHT_GREEN, "Picture:");
  same_row();
  int picture = picture_index(app.settings.picture);
  bool changed = false;
  if (choice("##picture", 300, PICTURE_LABELS, picture)) {
    app.settings.picture = PICTURES[static_cast<std::size_t>(picture)];
    changed = true;
  }
  changed |= check_box(fmt::format("Full screen ({} switches while playing)", "Alt+Enter").c_str(),
                       app.settings.fullscreen);
  if (changed) app.save_settings();

  space(6);
  if (button("Account and password...", !busy,
             "Runs ZORSETUP: account name, saved password, pictures (EGA/CGA/Tandy)")) {
    app.setup();
  }
  same_row();
  if (button("Repair game files", !busy, "Puts your game files back exactly as you added them")) {
    app.repair();
  }
  space(4);
  if (section_header("Advanced")) advanced(app, busy, window, desktop);
}

}  // namespace zor::ui
