// The controls of the main screen once the game is ready, with the "Advanced" section.
#include <fmt/format.h>

#include <array>
#include <utility>

#include "core/data_folder.hpp"
#include "core/build_constants.hpp"
#include "ui/screen.hpp"
#include "ui/focus.hpp"
#include "ui/widgets.hpp"

namespace zor::ui {

using namespace look;

namespace {

// Runs parallel to PICTURE_LABELS: the index the choice box works with names the same picture in
// both, so index 1 is PixelPerfect in each. Add or reorder entries in both together.
constexpr std::array<Picture, 3> PICTURES = {Picture::Sharp, Picture::PixelPerfect, Picture::Crt};
constexpr std::array<const char*, 3> PICTURE_LABELS = {"Sharp, fills the screen (recommended)",
                                                       "Pixel-perfect (may leave wider borders)",
                                                       "Old monitor look (CRT)"};
// Shared by text_field and release_field, which must name the same field.
constexpr const char* SERVER_FIELD = "##server";

// A value not in the list falls back to index 0, Sharp.
int picture_index(Picture p) {
  for (std::size_t i = 0; i < PICTURES.size(); ++i)
    if (PICTURES[i] == p) return static_cast<int>(i);
  return 0;
}

void advanced(App& app, bool busy, Window& window, Desktop& desktop) {
  ImGui::AlignTextToFramePadding();
  text(LIGHT_GREEN, "Server:");
  same_row();
  // The draft follows the setting until typed into; the setting takes it once the field is left.
  ServerDraft& draft = app.server;
  if (!draft.edited) draft.text = app.launcher.settings().server;
  const FieldEvents field = text_field(SERVER_FIELD, draft.text, 260);
  draft.edited |= field.edited;
  // The exchange runs only once the focus is gone, so the flag survives while typing goes on and
  // is cleared as the text is handed over. Visiting the field without typing saves nothing.
  if (field.lost_focus && std::exchange(draft.edited, false)) app.launcher.set_server(draft.text);
  same_row();
  // A small button, centred on the row.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ImGui::GetStyle().FramePadding.y);
  ButtonLook small;
  small.padding = ImVec2(6, 0);
  if (button("Default", true, nullptr, small)) {
    release_field(SERVER_FIELD);
    // Drops any typed text: the next frame then refills the draft from the setting made here.
    draft.edited = false;
    app.launcher.set_server(std::string(DEFAULT_SERVER));
  }

  if (button("Open game folder")) desktop.show_in_explorer(game_dir(app.launcher.data_dir()));
  same_row();
  if (button("Show DOSBox log")) desktop.show_in_explorer(app.launcher.data_dir() / "dosbox.log");
  same_row();
  if (button("Add a different copy...", !busy))
    app.launcher.import_chosen(desktop.choose_folder("The folder with GAME.EXE"));

  // take_escape is asked only while the question is open, so at other times Escape isn't used up
  // here.
  if (app.confirm_remove && take_escape()) app.confirm_remove = false;
  if (!app.confirm_remove) {
    // The question appears from the next frame, as this one returns below.
    if (button("Remove from this PC...", !busy)) app.confirm_remove = true;
    return;
  }
  wrapped_text(PALE_YELLOW,
               fmt::format("Deletes your game files, saved account and settings, {}. Your characters stay on the server.",
                           "the shortcuts and this program"));
  if (button("Yes, remove")) {
    app.confirm_remove = false;
    desktop.remove_everything(app.launcher.data_dir());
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
  // A working copy that choice changes; the setting is written only when choice returns true, and
  // the index is then turned back into a Picture.
  int picture = picture_index(app.launcher.settings().picture);
  if (choice("##picture", 300, PICTURE_LABELS, picture))
    app.launcher.set_picture(PICTURES[static_cast<std::size_t>(picture)]);
  bool fullscreen = app.launcher.settings().fullscreen;
  if (check_box(fmt::format("Full screen ({} switches while playing)", "Alt+Enter").c_str(), fullscreen))
    app.launcher.set_fullscreen(fullscreen);

  space(6);
  if (button("Account and password...", !busy,
             "Runs ZORSETUP: account name, saved password, pictures (EGA/CGA/Tandy)")) {
    app.launcher.setup();
  }
  same_row();
  if (button("Repair game files", !busy, "Puts your game files back exactly as you added them")) {
    app.launcher.repair();
  }
  space(4);
  // Nothing in advanced runs while the section is closed, so a remove question left open waits and
  // comes back with the section.
  if (section_header("Advanced")) advanced(app, busy, window, desktop);
}

}  // namespace zor::ui
