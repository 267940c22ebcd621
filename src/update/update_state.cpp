/*
 * Moves the updater forward by polling: a step looks once at a worker's channel or at stored state
 * and returns empty-handed when there is nothing to take up. A check report fills the launcher
 * offer and the pending Hall update. The offer then feeds the self-update worker, whose outcome
 * ends in starting the new program. The worker gets copies and one shared progress counter, not
 * UpdateState itself.
 */
#include "update/update_state.hpp"

#include <fmt/format.h>


#include "update/hall_install.hpp"
#include "update/update_log.hpp"

namespace zor {

bool take_update_report(UpdateState& state, const platform::Path& data_dir) {
  if (!state.update_check) return false;
  auto report = state.update_check->try_receive();
  if (!report) return false;
  // With the task gone, the next call returns false, so a report is logged once.
  state.update_check.reset();
  write_update_log(data_dir, report->errors);
  state.launcher_offer = std::move(report->launcher_offer);
  // A report without a Hall update leaves an earlier pending one in place, whereas the offer above
  // is overwritten even with nothing.
  if (report->hall_update) state.pending_hall_update = std::move(report->hall_update);
  return true;
}

std::optional<HallInstall> install_pending_hall_update(UpdateState& state, const platform::Path& data_dir,
                                                       const Settings& settings, bool game_running, bool copy_present) {
  if (game_running || !copy_present || !state.pending_hall_update) return std::nullopt;
  const HallUpdate update = std::move(*state.pending_hall_update);
  // Moving the value out leaves the optional engaged; without this reset the install would run
  // again at the next call.
  state.pending_hall_update.reset();
  return install_hall_update(data_dir, settings, update);
}

bool start_self_update(UpdateState& state, const platform::Path& data_dir) {
  if (!state.launcher_offer || state.launcher_download) return false;
  auto progress = std::make_shared<DownloadProgress>(0);
  // The offer, folder and base are captured by value, so the worker doesn't depend on the state's
  // lifetime.
  auto task = Task<SelfUpdateOutcome>::run([offer = *state.launcher_offer, data_dir, progress,
                                            base = state.base](StopToken stop) {
    return apply_launcher_update(std::move(stop), offer, data_dir, *progress, base);
  });
  state.launcher_download = LauncherDownload{std::move(progress), std::move(task)};
  return true;
}

std::optional<std::uint64_t> self_update_percent(const UpdateState& state) {
  if (!state.launcher_download || !state.launcher_offer) return std::nullopt;
  // The total comes from the offer, which therefore has to outlast the download.
  return download_percent(state.launcher_download->progress->load(), state.launcher_offer->entry.size);
}

std::optional<SelfUpdateEnd> take_self_update_outcome(UpdateState& state, const std::function<void()>& before_start) {
  if (!state.launcher_download) return std::nullopt;
  auto outcome = state.launcher_download->outcome.try_receive();
  if (!outcome) return std::nullopt;
  // The outcome is already in a local; clearing the download first lets start_self_update run
  // again after a failure, as the offer is kept.
  state.launcher_download.reset();
  const auto failed = [](const std::string& text) {
    return SelfUpdateEnd{false, StatusMessage::error(fmt::format("The update didn't work: {}", text))};
  };
  if (!*outcome) return failed(outcome->error());
  if (before_start) before_start();
  if (auto started = platform::start_detached(**outcome, {}); !started) return failed(started.error());
  return SelfUpdateEnd{true, std::nullopt};
}

}  // namespace zor
