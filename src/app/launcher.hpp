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
  // runs, or a launcher download is in flight.
  bool busy() const { return emulator.has_value() || updates.launcher_download.has_value(); }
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

  // Once per frame before drawing, in the frame's order: the update check's start (in the second
  // frame), the emulator watch, the update report,
  // a pending Hall program (in the frame a game ends), the self-update's outcome. True when the
  // new launcher runs and this one is to close.
  bool poll();

  std::optional<EmulatorProcess> emulator;
  UpdateState updates;  // update_check, launcher_offer, pending_hall_update and launcher_download
  platform::Path data_dir;
  Settings settings;
  StatusMessage status;
  Runtime runtime = fail("");

 private:
  GameContext game() { return GameContext{data_dir, settings, runtime}; }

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
  bool game_present_ = false;
  // The update check, until the second frame starts it: the first one is then on screen.
  std::function<Task<UpdateCheckReport>(std::string dos_version)> start_update_check_;
  int polls_ = 0;
  Held live_;
};

}  // namespace zor
