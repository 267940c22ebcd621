#pragma once
// What the window keeps: the launcher's model and the little the screens remember themselves.
#include <optional>

#include "app/launcher.hpp"
#include "look/hall_picture.hpp"

namespace zor::ui {

struct App : Launcher {
  using Launcher::Launcher;
  std::optional<look::HallFrames> hall_frames;
  bool confirm_remove = false;
  bool show_help = false;
};

// Start-up's outcome as the first application state.
App build_app(StartupResult started);

inline void set_status(App& app, std::string text, bool is_error) { app.set_status(std::move(text), is_error); }
inline void set_status(App& app, StatusMessage status) { app.set_status(std::move(status)); }

}  // namespace zor::ui
