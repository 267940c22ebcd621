#pragma once
// The launcher as the window sees it: one model that owns the data folder, the settings, the
// runtime paths, the emulator process and the two background tasks, and offers what the screens
// do. Only the interface thread touches it; the screens draw from it and call it.
#include <functional>
#include <optional>
#include <string>
#include <utility>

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
  explicit Launcher(StartupResult started);
  Launcher(Launcher&&) = default;
  Launcher& operator=(Launcher&&) = default;
  ~Launcher();  // stops both background tasks and waits for them

  // Actions that change files or start programs are refused while a game or the setup program
  // runs or waits for DOSBox to say which one it is, or a launcher download is in flight.
  bool busy() const {
    return emulator.has_value() || waiting_run_.has_value() || updates.launcher_download.has_value();
  }
  // A worker's result is awaited: the window repaints often enough to take it up unasked.
  bool awaiting_worker() const { return updates.awaiting_worker() || dialect_probe_.has_value(); }
  // Whether the game copy is there and the runtime ready, as last looked for on disk: after
  // start-up, after each action that may change the copy, when a game ends, and whenever the
  // window asks (it comes to the front again). Frames read it from memory.
  bool game_ready() const { return runtime.has_value() && game_present_; }
  void recheck_game_copy();

  void set_status(std::string text, bool is_error);
  void set_status(StatusMessage message);

  // The screens' actions; each ends by setting the status line.
  void import(const platform::Path& copy);
  void import_chosen(const Result<std::optional<platform::Path>>& chosen);
  void play();
  void setup();
  void repair();
  // The one way the window changes the settings: applies the change and saves the file; a failed
  // save is reported on the status line.
  void change_settings(const std::function<void(Settings&)>& change);
  // Writes the settings as they stand (a field edits them in place); a failure as above.
  void save_settings();
  // "Update now". False when there is nothing to start.
  bool start_self_update();

  // Once per frame before drawing, in the frame's order: the update check's and DOSBox's
  // question's start (in the second frame), the emulator watch, the update report, DOSBox's
  // answer (and the game that waited for it), a pending Hall program (in the frame a game ends),
  // the self-update's outcome. True when the new launcher runs and this one is to close; its
  // settings are saved by then, and never again.
  bool poll();

  std::optional<EmulatorProcess> emulator;
  UpdateState updates;  // update_check, launcher_offer, pending_hall_update and launcher_download
  platform::Path data_dir;
  Settings settings;
  StatusMessage status;
  Runtime runtime = fail("");

 private:
  GameContext game() { return GameContext{data_dir, settings, runtime}; }
  // PLAY and setup: at once when DOSBox's dialect is known, else once it has answered.
  void run(bool setup);
  // Asks DOSBox which one it is on a worker, unless it is known or being asked.
  void start_dialect_probe();
  // Takes up DOSBox's answer and starts the run that waited for it.
  void take_dialect_probe();

  // Whether this object still holds the launcher (a moved-from one does not).
  struct Held {
    bool held = true;
    Held() = default;
    Held(Held&& other) noexcept : held(std::exchange(other.held, false)) {}
    Held& operator=(Held&& other) noexcept {
      held = std::exchange(other.held, false);
      return *this;
    }
  };
  Settings saved_;  // as last written by save_settings
  bool handed_off_ = false;  // the new launcher runs: the settings file is its own now
  std::optional<Task<DialectProbe>> dialect_probe_;
  std::optional<bool> waiting_run_;  // a run (true: setup) waiting for DOSBox's answer
  bool game_present_ = false;
  // The update check, until the second frame starts it: the first one is then on screen.
  std::function<Task<UpdateCheckReport>(std::string dos_version)> start_update_check_;
  int polls_ = 0;
  Held live_;
};

}  // namespace zor
