#pragma once
// The application state the frame function draws from. Only the interface thread touches it.
#include <optional>
#include <string>

#include "game/emulator.hpp"
#include "game/game_context.hpp"
#include "look/hall_picture.hpp"
#include "core/payload.hpp"
#include "core/settings.hpp"
#include "app/startup.hpp"
#include "core/status.hpp"
#include "update/update_state.hpp"

namespace zor::ui {

struct App {
  std::optional<EmulatorProcess> emulator;
  // update_check, launcher_offer, pending_hall_update and launcher_download.
  UpdateState updates;
  platform::Path data_dir;
  Settings settings;
  StatusMessage status;
  Runtime runtime = fail("");
  std::optional<look::HallFrames> hall_frames;
  bool confirm_remove = false;
  bool show_help = false;

  // Actions that change files or start programs are refused while a game or the setup program
  // runs, or a launcher download is in flight.
  bool busy() const { return emulator.has_value() || updates.launcher_download.has_value(); }
  GameContext game() { return GameContext{data_dir, settings, runtime}; }
  bool game_ready() const;
};

void set_status(App& app, std::string text, bool is_error);
void set_status(App& app, StatusMessage status);

// Start-up's outcome as the first application state.
App build_app(StartupResult started);

}  // namespace zor::ui
