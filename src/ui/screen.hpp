#pragma once
// The screens: the main screen with its first-run block and update line, and the help pages.
#include <span>
#include <string>
#include <string_view>

#include "look/hall_picture.hpp"
#include "ui/app.hpp"
#include "ui/host.hpp"

namespace zor::ui {

inline constexpr float PANEL_MARGIN = 28;
// The modifier key's name in the texts that mention it.
inline constexpr std::string_view MODIFIER = "Alt";

// The contents of the one panel, and the actions of the controls clicked in this frame.
void draw_screen(App& app, const look::HallFrames* frames, bool busy, Window& window, Desktop& desktop);

// Parts of the main screen.
void draw_main_controls(App& app, bool busy, Window& window, Desktop& desktop);
void draw_first_run(App& app, bool busy, Desktop& desktop);
void draw_update_line(App& app);

// The help pages in place of the main screen.
void draw_help(const platform::Path& data_dir, std::string_view modifier);

struct KeyRow {
  std::string key;
  std::string action;
};
// A two-column grid of keys and what they do; `id` keeps each grid's column widths apart.
void key_table(const char* id, std::span<const KeyRow> rows);

}  // namespace zor::ui
