#include "app/launcher.hpp"

#include <fmt/format.h>

#include "game/game_copy.hpp"
#include "game/import.hpp"
#include "game/repair.hpp"

namespace zor {

Launcher::Launcher(StartupResult started)
    : data_dir(std::move(started.data_dir)),
      settings(std::move(started.settings)),
      status(std::move(started.status)),
      runtime(std::move(started.runtime)),
      saved_(settings) {
  start_update_check_ = std::move(started.start_update_check);
  updates.base = update_base(started.env.update_base);
  recheck_game_copy();
}

Launcher::~Launcher() {
  updates.stop_workers();
  // A field edited but never left (the window closed first) still counts.
  if (live_.held && settings != saved_) (void)zor::save_settings(data_dir, settings);
}

void Launcher::recheck_game_copy() { game_present_ = game_copy_present(data_dir); }

void Launcher::set_status(std::string text, bool is_error) { status = StatusMessage{std::move(text), is_error}; }

void Launcher::set_status(StatusMessage message) { status = std::move(message); }

void Launcher::import(const platform::Path& copy) {
  GameContext g = game();
  set_status(import_game_copy(g, copy));
  recheck_game_copy();
}

void Launcher::import_chosen(const Result<std::optional<platform::Path>>& chosen) {
  if (!chosen) {
    set_status(chosen.error(), true);
    return;
  }
  if (*chosen) import(**chosen);
}

void Launcher::play() {
  GameContext g = game();
  set_status(run_emulator(g, emulator, false));
  recheck_game_copy();
}

void Launcher::setup() {
  GameContext g = game();
  set_status(run_emulator(g, emulator, true));
  recheck_game_copy();
}

void Launcher::repair() {
  GameContext g = game();
  set_status(repair_game_files(g));
  recheck_game_copy();
}

void Launcher::change_settings(const std::function<void(Settings&)>& change) {
  change(settings);
  save_settings();
}

void Launcher::save_settings() {
  saved_ = settings;
  if (auto saved = zor::save_settings(data_dir, settings); !saved)
    set_status(fmt::format("Your settings couldn't be saved: {}", saved.error()), true);
}

bool Launcher::start_self_update() {
  if (emulator || !zor::start_self_update(updates, data_dir)) return false;
  set_status("", false);
  return true;
}

bool Launcher::poll() {
  if (start_update_check_ && ++polls_ == 2) {
    updates.update_check = start_update_check_(settings.dos_version);
    start_update_check_ = nullptr;
  }
  const std::optional<StatusMessage> ended = poll_emulator(emulator);
  if (ended) {
    set_status(*ended);
    recheck_game_copy();
  }

  take_update_report(updates, data_dir);

  // After the emulator watch, so an update waiting for the game to end goes in the very frame
  // the end is seen. Its message replaces the farewell, but follows a crash report: the player
  // must still learn that the game stopped with an error.
  if (auto installed = install_pending_hall_update(updates, data_dir, settings, emulator.has_value(),
                                                   game_present_)) {
    if (ended && ended->is_error)
      set_status(StatusMessage::error(fmt::format("{} {}", ended->text, installed->text)));
    else
      set_status(std::move(*installed));
  }

  if (auto end = take_self_update_outcome(updates)) {
    if (end->status) set_status(std::move(*end->status));
    return end->close_window;
  }
  return false;
}

}  // namespace zor
