#pragma once
// What the window keeps of the updater, and the steps its frame function takes with it. All of
// these run on the interface thread and never wait on a worker.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/settings.hpp"
#include "core/status.hpp"
#include "update/hall_install.hpp"
#include "update/self_update.hpp"
#include "update/update_check.hpp"

namespace zor {

// A launcher self-update in flight.
struct LauncherDownload {
  std::shared_ptr<DownloadProgress> progress;
  Task<SelfUpdateOutcome> outcome;
};

struct UpdateState {
  std::optional<Task<UpdateCheckReport>> update_check;  // until the report arrives
  std::optional<LauncherOffer> launcher_offer;                // stays for the run once set
  std::optional<HallUpdate> pending_hall_update;
  std::optional<LauncherDownload> launcher_download;
  std::string base;  // the update server, as the run started

  // The window repaints every 200 ms while this holds, so a message is taken up unasked.
  bool awaiting_worker() const { return update_check.has_value() || launcher_download.has_value(); }
  // Asks both workers to stop and waits for them (closing the window); a stopped download
  // writes nothing.
  void stop_workers() {
    if (update_check) update_check->stop();
    if (launcher_download) launcher_download->outcome.stop();
  }
};

// Takes up the check's report if it has arrived: logs its errors, stores the offer, and makes
// its Hall update the pending one. True when a report was taken.
bool take_update_report(UpdateState& state, const platform::Path& data_dir);

// Installs the pending Hall update when no game runs and a game copy is present. The update is
// consumed whatever the outcome; the message is the new status line.
[[nodiscard]] std::optional<HallInstall> install_pending_hall_update(UpdateState& state, const platform::Path& data_dir,
                                                                     const Settings& settings, bool game_running,
                                                                     bool copy_present);

// "Update now": starts the self-update worker for the stored offer. False when there is no
// offer or one is already in flight.
bool start_self_update(UpdateState& state, const platform::Path& data_dir);

// Percentage for the progress line while a self-update is in flight.
std::optional<std::uint64_t> self_update_percent(const UpdateState& state);

// What taking up the self-update's outcome asks of the window.
struct SelfUpdateEnd {
  bool close_window = false;  // the new launcher is running
  std::optional<StatusMessage> status;
};

// Takes up the outcome if it has arrived: starts the installed new program without arguments
// (the window then closes), calling `before_start` just before, or gives the failure as an
// error status. The offer stays either way.
[[nodiscard]] std::optional<SelfUpdateEnd> take_self_update_outcome(UpdateState& state,
                                                      const std::function<void()>& before_start = {});

}  // namespace zor
