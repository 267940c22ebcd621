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
  if (dialect_probe_) dialect_probe_->stop();
  // A field edited but never left (the window closed first) still counts.
  if (live_.held && !handed_off_ && settings != saved_) (void)zor::save_settings(data_dir, settings);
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

void Launcher::play() { run(false); }

void Launcher::setup() { run(true); }

void Launcher::run(bool setup) {
  if (runtime && emulator_at_hand(*runtime) && !dialect_known(*runtime)) {
    start_dialect_probe();
    waiting_run_ = setup;
    set_status("Waiting for DOSBox to say which version it is...", false);
    return;
  }
  GameContext g = game();
  set_status(run_emulator(g, emulator, setup));
  recheck_game_copy();
}

void Launcher::start_dialect_probe() {
  if (dialect_probe_ || !runtime || runtime->emulator.empty() || dialect_known(*runtime)) return;
  dialect_probe_ = Task<DialectProbe>::run(
      [paths = *runtime, dir = absolute_data_dir(data_dir)](StopToken stop) {
        return ask_dialect(paths, dir, DIALECT_PROBE_LIMIT, std::move(stop));
      });
}

void Launcher::take_dialect_probe() {
  if (!dialect_probe_) return;
  auto probe = dialect_probe_->try_receive();
  if (!probe) return;
  dialect_probe_.reset();
  if (!runtime) return;
  std::optional<DosboxDialect> now = zor::take_dialect_probe(*runtime, *probe);
  if (!waiting_run_) return;
  // DOSBox was looked for again while it was being asked: ask the one there is now, unless it
  // needs no asking (or there is none, which the run then says).
  if (probe->program != runtime->emulator) {
    start_dialect_probe();
    if (dialect_probe_) return;
    now.reset();
  }
  const bool setup = *std::exchange(waiting_run_, std::nullopt);
  GameContext g = game();
  set_status(run_emulator(g, emulator, setup, now));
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
  if (handed_off_) return;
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
  if (polls_ < 2 && ++polls_ == 2) {
    if (start_update_check_) {
      updates.update_check = start_update_check_(settings.dos_version);
      start_update_check_ = nullptr;
    }
    start_dialect_probe();
  }
  const std::optional<StatusMessage> ended = poll_emulator(emulator);
  if (ended) {
    set_status(*ended);
    recheck_game_copy();
  }

  take_update_report(updates, data_dir);
  take_dialect_probe();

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

  // The new launcher reads and writes the same settings file from its start: this one writes
  // it before and never after.
  const auto hand_off = [this] {
    if (settings != saved_) (void)zor::save_settings(data_dir, settings);
    saved_ = settings;
    handed_off_ = true;
  };
  if (auto end = take_self_update_outcome(updates, hand_off)) {
    if (!end->close_window) handed_off_ = false;
    if (end->status) set_status(std::move(*end->status));
    return end->close_window;
  }
  return false;
}

}  // namespace zor
