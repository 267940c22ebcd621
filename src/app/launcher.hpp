#pragma once
// The launcher as the window sees it: one model that owns the data folder, the settings, the
// runtime paths, the emulator process and the two background tasks, and offers what the screens
// do. Only the interface thread touches it; the screens draw from it and call it.
#include <functional>
#include <optional>
#include <string>

#include "app/startup.hpp"
#include "core/payload.hpp"
#include "core/settings.hpp"
#include "core/status.hpp"
#include "game/dosbox_dialect.hpp"
#include "game/emulator.hpp"
#include "game/game_context.hpp"
#include "update/update_state.hpp"

namespace zor {

class Launcher {
 public:
  Launcher() = default;
  // Records the start-up's settings (the first save of the run), then imports the copy named on
  // the command line, if any.
  explicit Launcher(StartupResult started);
  Launcher(Launcher&&) = default;
  Launcher& operator=(Launcher&&) = default;
  ~Launcher();  // stops both background tasks and waits for them

  // What the screens draw from.
  const platform::Path& data_dir() const { return data_dir_; }
  const Settings& settings() const { return settings_; }
  const StatusMessage& status() const { return status_; }
  const Runtime& runtime() const { return runtime_; }
  const UpdateState& updates() const { return updates_; }
  bool playing() const { return emulator_.has_value(); }

  // Actions that change files or start programs are refused while a game or the setup program
  // runs or waits for DOSBox to say which one it is, or a launcher download is in flight.
  bool busy() const {
    return emulator_.has_value() || waiting_run_.has_value() || updates_.launcher_download.has_value();
  }
  // A worker's result is awaited: the window repaints often enough to take it up unasked.
  bool awaiting_worker() const { return updates_.awaiting_worker() || dialect_probe_.has_value(); }
  // Whether the game copy is there and the runtime ready, as last looked for on disk: after
  // start-up, after each action that may change the copy, when a game ends, and whenever the
  // window asks (it comes to the front again). Frames read it from memory. Not after an import
  // that failed while storing, for the rest of the run.
  bool game_ready() const { return runtime_.has_value() && game_present_; }
  void recheck_game_copy();

  void set_status(std::string text, bool is_error);
  void set_status(StatusMessage message);

  // The screens' actions; each ends by setting the status line.
  void import(const platform::Path& copy);
  void import_chosen(const Result<std::optional<platform::Path>>& chosen);
  void play();
  void setup();
  void repair();
  // The player's choices; each is saved at once, and a failed save is said on the status line.
  void set_server(std::string server);
  void set_picture(Picture picture);
  void set_fullscreen(bool fullscreen);
  // "Update now". False when there is nothing to start.
  bool start_self_update();
  // Where a game's run asks for the room on the screen the launcher is on; the window gives it.
  void set_screen_lookup(std::function<std::optional<ScreenRoom>()> lookup) { screen_lookup_ = std::move(lookup); }

  // Once per frame before drawing, in the frame's order: the update check's and DOSBox's
  // question's start (in the second frame), the emulator watch, the update report, DOSBox's
  // answer (and the game that waited for it), a pending Hall program (in the frame a game ends),
  // the self-update's outcome. True when the new launcher runs and this one is to close; its
  // settings are saved by then, and never again.
  bool poll();

 private:
  friend struct LauncherTestAccess;  // tests put workers' results and runtimes in place

  // The one place the settings change: applies the change, saves the file and records the save;
  // a failed save is said on the status line. Nothing is written once the new launcher runs.
  void change_settings(const std::function<void(Settings&)>& change);
  // An operation's outcome: the DOS programs it put in place are recorded, then its message.
  void finish(GameContext& game, StatusMessage message);
  void record(const std::optional<DosPrograms>& placed);
  void say_unsaved(const std::string& error);
  GameContext game() { return GameContext{data_dir_, settings_, runtime_}; }
  // For a game, with the room on the screen as it is now: the window may have moved.
  GameContext game_to_run();
  // PLAY and setup: at once when DOSBox's dialect is known, else once it has answered.
  void run(bool setup);
  // Asks DOSBox which one it is on a worker, unless it is known or being asked.
  void start_dialect_probe();
  // Takes up DOSBox's answer and starts the run that waited for it.
  void take_dialect_probe();

  platform::Path data_dir_;
  Settings settings_;
  StatusMessage status_;
  Runtime runtime_ = fail("");
  std::optional<EmulatorProcess> emulator_;
  UpdateState updates_;  // update_check, launcher_offer, pending_hall_update and launcher_download
  Settings saved_;  // as last written
  bool handed_off_ = false;  // the new launcher runs: the settings file is its own now
  std::optional<Task<DialectProbe>> dialect_probe_;
  std::optional<bool> waiting_run_;  // a run (true: setup) waiting for DOSBox's answer
  bool game_present_ = false;
  // An import failed after it began to store the copy: whatever "original" holds, PLAY waits for
  // an import (or repair) that goes through. The next start looks at the files alone, and PLAY
  // then makes the game folder whole from "original".
  bool copy_unfinished_ = false;
  // The update check, until the second frame starts it: the first one is then on screen.
  std::function<Task<UpdateCheckReport>(std::string dos_version)> start_update_check_;
  int polls_ = 0;
  std::function<std::optional<ScreenRoom>()> screen_lookup_;
};

}  // namespace zor
