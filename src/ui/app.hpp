#pragma once
// What the window keeps: the launcher's model, and the little the screens remember themselves.
#include <optional>
#include <string>

#include "app/launcher.hpp"
#include "look/hall_picture.hpp"

namespace zor::ui {

// The server address as typed: the setting takes it once the field is left, so a half-typed
// address is never written, not even by a save that something else makes meanwhile.
struct ServerDraft {
  std::string text;
  bool edited = false;  // typed into since the field last gave it to the setting
};

struct App {
  explicit App(StartupResult started) : launcher(std::move(started)) {}
  // The window's one state, built in place: a draft still being typed is the player's last word.
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App() {
    if (server.edited) launcher.set_server(server.text);
  }

  Launcher launcher;
  std::optional<look::HallFrames> hall_frames;
  ServerDraft server;
  bool confirm_remove = false;
  bool show_help = false;
};

// Start-up's outcome as the first application state.
App build_app(StartupResult started);

inline void set_status(App& app, std::string text, bool is_error) { app.launcher.set_status(std::move(text), is_error); }
inline void set_status(App& app, StatusMessage status) { app.launcher.set_status(std::move(status)); }

}  // namespace zor::ui
