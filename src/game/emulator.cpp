/*
 * Starts DOSBox for a game or setup run and later turns its end into one message. run_emulator
 * prepares the game folder, settles the dialect, writes the configuration and opens the log, each
 * step ending the run if it fails. The started process then goes into the caller's record with
 * what poll_emulator needs to judge it: the dialect, the log path and the Hall program's file.
 * poll_emulator is meant to be called again and again, and empties that record when the process
 * has ended.
 */
#include "game/emulator.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <iterator>
#include <utility>

#include "core/data_folder.hpp"
#include "game/cfg_lines.hpp"
#include "game/dosbox_dialect.hpp"
#include "game/game_folder.hpp"

namespace zor {
namespace {

// The failure of the Hall program that ZORRUN.BAT wrote into `file` (its exit code); none when
// there is no file or a code without a message of its own. The file is removed.
std::optional<StatusMessage> hall_failure(const platform::Path& file) {
  // A setup run carries an empty path, so nothing is read or removed for it.
  if (file.empty()) return std::nullopt;
  const auto text = platform::read_file(file);
  (void)platform::remove_tree(file);  // clean-up: the next start removes it too
  if (!text) return std::nullopt;
  // Compared as trimmed text, so a "2" followed by a line end still matches; the view points into
  // `text`, which must outlive it.
  const std::string_view code = trim_white_space(*text);
  if (code == "1")
    return StatusMessage::error(
        "The line to the server dropped. PLAY calls again; if it keeps dropping, check your internet connection.");
  if (code == "2")
    return StatusMessage::error(
        "The call to the server failed. Check the server under Advanced and your internet connection.");
  if (code == "3")
    return StatusMessage::error(
        "The Hall program's set-up is wrong (the DOSBox window said what). Check the server under Advanced, or "
        "press \"Repair game files\".");
  return std::nullopt;
}

}  // namespace

platform::Path absolute_data_dir(const platform::Path& data_dir) {
  std::error_code ec;
  platform::Path absolute = data_dir.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(data_dir, ec);
  // When the lookup fails the path goes back as it came, perhaps still relative or empty.
  return ec ? data_dir : absolute;
}

bool emulator_at_hand(RuntimePaths& runtime) {
  std::error_code ec;
  // A path that cannot be examined counts as gone too, and starts a new search.
  if (runtime.emulator.empty() || !std::filesystem::is_regular_file(runtime.emulator, ec)) find_emulator(runtime);
  return !runtime.emulator.empty();
}

StatusMessage run_emulator(GameContext& game, std::optional<EmulatorProcess>& held, bool setup,
                           std::optional<DosboxDialect> dialect_now) {
  const platform::Path data_dir = absolute_data_dir(game.data_dir);
  // A runtime that holds an error skips this check; prepare_game_folder then returns that error,
  // so the dereference after it has a value.
  if (game.runtime && !emulator_at_hand(*game.runtime)) return StatusMessage::error(game.runtime->emulator_missing);
  if (auto r = prepare_game_folder(game, false); !r) return StatusMessage::error(r.error());
  RuntimePaths& runtime = *game.runtime;
  // What an earlier game left would be taken for this one's ending.
  const platform::Path hall_ending = game_dir(data_dir) / HALL_ENDING_FILE;
  if (auto r = platform::remove_tree(hall_ending); !r)
    return StatusMessage::error(fmt::format("{}: {}", HALL_ENDING_FILE, r.error()));
  // Only the last branch asks DOSBox, and it can hold the caller up for about DIALECT_PROBE_LIMIT.
  if (dialect_known(runtime))
    dialect_now = runtime.dialect;
  else if (!dialect_now)
    dialect_now = take_dialect_probe(runtime, ask_dialect(runtime, data_dir, DIALECT_PROBE_LIMIT));
  const DosboxDialect dialect = *dialect_now;

  auto start = dosbox_start(dialect, game.settings, runtime.emulator, data_dir, setup, game.screen, game.short_path);
  if (!start) return StatusMessage::error(start.error());
  if (auto w = platform::write_file(start->config_file, start->config); !w) return StatusMessage::error(w.error());

  const platform::Path log_path = data_dir / "dosbox.log";
  auto log = platform::ChildLog::create(log_path);
  if (!log) return StatusMessage::error(log.error());
  auto streams = platform::ChildStreams::into(*log);
  if (!streams) return StatusMessage::error(streams.error());
  std::vector<platform::OsString> args = emulator_lead_args(runtime, data_dir);
  std::ranges::move(start->args, std::back_inserter(args));
  auto process = platform::Process::start(start->program, args, start->working_dir, *streams);
  if (!process) return StatusMessage::error(fmt::format("Couldn't start DOSBox: {}", process.error()));

  // Reached only once the new process has started, so an earlier failure leaves the held record
  // untouched.
  held.reset();
  held.emplace(EmulatorProcess{std::move(*process), dialect, log_path, setup ? platform::Path() : hall_ending});
  return StatusMessage::ok(setup ? "Setup is open: S saves, Esc closes it."
                                 : "Playing. Close the game window or leave the Hall to come back here.");
}

std::optional<StatusMessage> poll_emulator(std::optional<EmulatorProcess>& held) {
  if (!held) return std::nullopt;
  auto ended = held->process.has_ended();
  if (ended && !*ended) return std::nullopt;
  // Emptied before any error is returned, so a failed question is reported once and the next poll
  // gives nothing.
  std::optional<EmulatorProcess> done = std::exchange(held, std::nullopt);
  if (!ended) return StatusMessage::error(ended.error());
  // Read before the log and exit code are judged, so the file goes even when a DOSBox failure is
  // reported instead.
  const std::optional<StatusMessage> hall = hall_failure(done->hall_ending);
  auto code = done->process.exit_code();
  if (!code) return StatusMessage::error(code.error());
  constexpr std::string_view STOPPED = "DOSBox stopped with an error. \"Show DOSBox log\" under Advanced says why.";
  // An exit code of 0 does not say the game ran: DOSBox ends so after failures of its own too.
  if (auto failure = dosbox_failure(done->dialect, platform::read_file(done->log).value_or("")))
    return StatusMessage::error(fmt::format("{} {}", STOPPED, *failure));
  if (*code != 0) return StatusMessage::error(std::string(STOPPED));
  // Comes last: exit code 0, a log without a failure and a Hall code of "2" give the failed call's
  // message, while exit code 1 hides it.
  if (hall) return *hall;
  return StatusMessage::ok("Game closed. Farewell - may your road be safe.");
}

}  // namespace zor
