#include "app/launcher.hpp"

#include <fmt/format.h>

#include "game/game_copy.hpp"
#include "game/import.hpp"
#include "game/repair.hpp"

namespace zor {

Launcher::Launcher(StartupResult started)
    : data_dir_(std::move(started.data_dir)),
      settings_(std::move(started.settings)),
      status_(std::move(started.status)),
      runtime_(std::move(started.runtime)) {
  updates_.base = std::move(started.update_base);
  start_update_check_ = std::move(started.start_update_check);
  // The first save of the run records this build's version. A data folder that could not be
  // made has already said so.
  if (auto saved = zor::save_settings(data_dir_, settings_))
    saved_ = settings_;
  else if (!status_.is_error)
    say_unsaved(saved.error());
  recheck_game_copy();
  if (started.launch_copy) import(*started.launch_copy);
}

Launcher::~Launcher() {
  updates_.stop_workers();
  if (dialect_probe_) dialect_probe_->stop();
}

void Launcher::recheck_game_copy() { game_present_ = !copy_unfinished_ && game_copy_present(data_dir_); }

void Launcher::set_status(std::string text, bool is_error) { status_ = StatusMessage{std::move(text), is_error}; }

void Launcher::set_status(StatusMessage message) { status_ = std::move(message); }

void Launcher::finish(GameContext& game, StatusMessage message) {
  set_status(std::move(message));
  record(game.placed);
  recheck_game_copy();
}

void Launcher::record(const std::optional<DosPrograms>& placed) {
  if (!placed) return;
  change_settings([&](Settings& s) { record_dos_programs(s, *placed); });
}

void Launcher::import(const platform::Path& copy) {
  GameContext g = game();
  ImportOutcome outcome = import_copy(g, copy);
  if (outcome.stored) copy_unfinished_ = outcome.status.is_error;
  finish(g, std::move(outcome.status));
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
  if (runtime_ && emulator_at_hand(*runtime_) && !dialect_known(*runtime_)) {
    start_dialect_probe();
    waiting_run_ = setup;
    set_status("Waiting for DOSBox to say which version it is...", false);
    return;
  }
  GameContext g = game_to_run();
  StatusMessage message = run_emulator(g, emulator_, setup);
  finish(g, std::move(message));
}

GameContext Launcher::game_to_run() {
  GameContext g = game();
  if (screen_lookup_) g.screen = screen_lookup_();
  return g;
}

void Launcher::start_dialect_probe() {
  if (dialect_probe_ || !runtime_ || runtime_->emulator.empty() || dialect_known(*runtime_)) return;
  dialect_probe_ = Task<DialectProbe>::run(
      [paths = *runtime_, dir = absolute_data_dir(data_dir_)](StopToken stop) {
        return ask_dialect(paths, dir, DIALECT_PROBE_LIMIT, std::move(stop));
      });
}

void Launcher::take_dialect_probe() {
  if (!dialect_probe_) return;
  auto probe = dialect_probe_->try_receive();
  if (!probe) return;
  dialect_probe_.reset();
  if (!runtime_) return;
  std::optional<DosboxDialect> now = zor::take_dialect_probe(*runtime_, *probe);
  if (!waiting_run_) return;
  // DOSBox was looked for again while it was being asked: ask the one there is now, unless it
  // needs no asking (or there is none, which the run then says).
  if (probe->program != runtime_->emulator) {
    start_dialect_probe();
    if (dialect_probe_) return;
    now.reset();
  }
  const bool setup = *std::exchange(waiting_run_, std::nullopt);
  GameContext g = game_to_run();
  StatusMessage message = run_emulator(g, emulator_, setup, now);
  finish(g, std::move(message));
}

void Launcher::repair() {
  GameContext g = game();
  StatusMessage message = repair_game_files(g);
  if (!message.is_error) copy_unfinished_ = false;
  finish(g, std::move(message));
}

void Launcher::set_server(std::string server) {
  if (server == settings_.server) return;
  change_settings([&](Settings& s) { s.server = std::move(server); });
}

void Launcher::set_picture(Picture picture) {
  change_settings([&](Settings& s) { s.picture = picture; });
}

void Launcher::set_fullscreen(bool fullscreen) {
  change_settings([&](Settings& s) { s.fullscreen = fullscreen; });
}

void Launcher::change_settings(const std::function<void(Settings&)>& change) {
  change(settings_);
  if (handed_off_ || settings_ == saved_) return;
  if (auto saved = zor::save_settings(data_dir_, settings_); !saved) {
    say_unsaved(saved.error());
    return;
  }
  saved_ = settings_;
}

void Launcher::say_unsaved(const std::string& error) {
  const std::string text = fmt::format("Your settings couldn't be saved: {}", error);
  // After an error of the action itself, which the player must still read.
  if (status_.is_error && !status_.text.empty())
    set_status(StatusMessage::error(fmt::format("{} {}", status_.text, text)));
  else
    set_status(StatusMessage::error(text));
}

bool Launcher::start_self_update() {
  if (emulator_ || !zor::start_self_update(updates_, data_dir_)) return false;
  set_status("", false);
  return true;
}

bool Launcher::poll() {
  if (polls_ < 2 && ++polls_ == 2) {
    if (start_update_check_) {
      updates_.update_check = start_update_check_(settings_.dos_version);
      start_update_check_ = nullptr;
    }
    start_dialect_probe();
  }
  const std::optional<StatusMessage> ended = poll_emulator(emulator_);
  if (ended) {
    set_status(*ended);
    recheck_game_copy();
  }

  take_update_report(updates_, data_dir_);
  take_dialect_probe();

  // After the emulator watch, so an update waiting for the game to end goes in the very frame
  // the end is seen. Its message replaces the farewell, but follows a crash report: the player
  // must still learn that the game stopped with an error.
  if (auto installed = install_pending_hall_update(updates_, data_dir_, settings_, emulator_.has_value(),
                                                   game_present_)) {
    if (ended && ended->is_error)
      set_status(StatusMessage::error(fmt::format("{} {}", ended->text, installed->status.text)));
    else
      set_status(std::move(installed->status));
    record(installed->placed);
  }

  // The new launcher reads and writes the same settings file from its start: this one writes
  // it before (when its last save failed) and never after.
  const auto hand_off = [this] {
    change_settings([](Settings&) {});
    handed_off_ = true;
  };
  if (auto end = take_self_update_outcome(updates_, hand_off)) {
    if (!end->close_window) handed_off_ = false;
    if (end->status) set_status(std::move(*end->status));
    return end->close_window;
  }
  return false;
}

}  // namespace zor
