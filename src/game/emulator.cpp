/*
 * Builds the DOSBox configuration, starts DOSBox on the prepared game folder and later reports how
 * it ended. run_emulator goes in a fixed order: find DOSBox, prepare the folder, settle the
 * dialect, write the configuration, open the log, start the process. The first step that fails
 * returns its message and leaves `held` as it was. poll_emulator takes the same `held` afterwards
 * and empties it once the process has ended or can't be asked.
 */
#include "game/emulator.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <iterator>
#include <utility>

#include "game/dosbox_dialect.hpp"
#include "game/game_folder.hpp"

namespace zor {
namespace {

struct PictureValues {
  std::string_view integer_scaling;
  std::string_view shader;
};

// Sharp leaves the switch for the last return, which also serves a value outside the enumerators.
// The views point at string literals, so they stay valid after the return.
PictureValues picture_values(Picture picture) {
  switch (picture) {
    case Picture::PixelPerfect:
      return {"vertical", "sharp"};
    case Picture::Crt:
      return {"auto", "crt-auto"};
    case Picture::Sharp:
      break;
  }
  return {"off", "sharp"};
}

}  // namespace

// The path goes between the quotes unescaped, so the caller must have refused double quotes and
// line breaks first, as emulator_config does. ZORRUN is a batch file and needs `call`: without it
// DOS would not come back to the `exit` line, and DOSBox would stay open.
std::string modem_dos_and_start_up(std::string_view mount_path, bool setup) {
  return fmt::format(
      "[serial]\n"
      "serial1 = modem listenport:0\n"
      "\n"
      "[dos]\n"
      "xms = true\n"
      "ems = true\n"
      "umb = true\n"
      "\n"
      "[autoexec]\n"
      "mount x \"{}\"\n"
      "x:\n"
      "cd \\ZOR\n"
      "{}\n"
      "exit\n",
      mount_path, setup ? "ZORSETUP" : "call ZORRUN");
}

Result<std::string> emulator_config(const Settings& settings, const platform::Path& game_root, bool setup) {
  const std::string mount_path = platform::display(game_root);
  if (mount_path.find_first_of("\"\r\n") != std::string::npos)
    return fail(fmt::format(
        "DOSBox can't use a data folder whose path holds a double quote or a line break ({}). "
        "Set ZOR_DATA to another folder.",
        mount_path));
  const PictureValues picture = picture_values(settings.picture);
  return fmt::format(
      "[sdl]\n"
      "fullscreen = {}\n"
      "window_size = large\n"
      "\n"
      "[render]\n"
      "aspect = auto\n"
      "integer_scaling = {}\n"
      "shader = {}\n"
      "\n"
      "[dosbox]\n"
      "machine = ega\n"
      "memsize = 16\n"
      "\n"
      "[cpu]\n"
      "core = normal\n"
      "cputype = 386\n"
      "cpu_cycles = 8000\n"
      "\n"
      "[mouse]\n"
      "mouse_capture = nomouse\n"
      "\n"
      "{}",
      settings.fullscreen ? "true" : "false", picture.integer_scaling, picture.shader,
      modem_dos_and_start_up(mount_path, setup));
}

platform::Path absolute_data_dir(const platform::Path& data_dir) {
  std::error_code ec;
  // An empty path is asked for as the current folder directly, since absolute() need not accept
  // it. If either call fails, the path comes back as it was given, possibly still relative.
  platform::Path absolute = data_dir.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(data_dir, ec);
  return ec ? data_dir : absolute;
}

bool emulator_at_hand(RuntimePaths& runtime) {
  std::error_code ec;
  // With the error code passed in, a file that can't be examined counts as gone and starts a new
  // search instead of throwing.
  if (runtime.emulator.empty() || !std::filesystem::is_regular_file(runtime.emulator, ec)) find_emulator(runtime);
  return !runtime.emulator.empty();
}

StatusMessage run_emulator(GameContext& game, std::optional<EmulatorProcess>& held, bool setup,
                           std::optional<DosboxDialect> dialect_now) {
  const platform::Path data_dir = absolute_data_dir(game.data_dir);
  // A runtime that holds an error passes this test on purpose: prepare_game_folder returns that
  // error on the next line, which is what makes the dereference after it valid.
  if (game.runtime && !emulator_at_hand(*game.runtime)) return StatusMessage::error(game.runtime->emulator_missing);
  if (auto r = prepare_game_folder(game, false); !r) return StatusMessage::error(r.error());
  RuntimePaths& runtime = *game.runtime;
  // A dialect the runtime knows wins over the caller's. DOSBox is asked only when there is
  // neither, and that can hold up this call for as long as the probe limit.
  if (dialect_known(runtime))
    dialect_now = runtime.dialect;
  else if (!dialect_now)
    dialect_now = take_dialect_probe(runtime, ask_dialect(runtime, data_dir, DIALECT_PROBE_LIMIT));
  const DosboxDialect dialect = *dialect_now;

  auto config = dialect_config(dialect, game.settings, data_dir / "game", setup);
  if (!config) return StatusMessage::error(config.error());
  const platform::Path config_path = dialect_config_path(dialect, data_dir);
  if (auto w = platform::write_file(config_path, *config); !w) return StatusMessage::error(w.error());

  const platform::Path log_path = data_dir / "dosbox.log";
  auto log = platform::ChildLog::create(log_path);
  if (!log) return StatusMessage::error(log.error());
  auto streams = platform::ChildStreams::into(*log);
  if (!streams) return StatusMessage::error(streams.error());
  std::vector<platform::OsString> args = emulator_lead_args(runtime, data_dir);
  std::ranges::move(dialect_args(dialect, config_path), std::back_inserter(args));
  auto process = platform::Process::start(runtime.emulator, args, data_dir, *streams);
  if (!process) return StatusMessage::error(fmt::format("Couldn't start DOSBox: {}", process.error()));

  // Reached only after the new process has started, so a failed start keeps the emulator held
  // before.
  held.reset();
  held.emplace(EmulatorProcess{std::move(*process), dialect.kind == DosboxDialect::Kind::Classic, log_path});
  return StatusMessage::ok(setup ? "Setup is open: S saves, Esc closes it."
                                 : "Playing. Close the game window or leave the Hall to come back here.");
}

// Walks backwards from the end of the log, one line per round; blank lines don't use up the limit.
// For "Exit to error: X\r\n\r\nBye\n" it passes the empty end, counts "Bye", passes the blank line
// and returns "Exit to error: X".
std::optional<std::string> classic_exit_error(std::string_view log) {
  // Classic DOSBox says why it gave up as it ends; a line or two of its shutdown may follow.
  constexpr int LAST_LINES = 4;
  int seen = 0;
  std::size_t end = log.size();
  while (end > 0 && seen < LAST_LINES) {
    // `end` is the position of the line feed handled last, so the search starts one before it;
    // otherwise it would find the same one for ever.
    const std::size_t start = log.find_last_of('\n', end - 1);
    const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
    std::string_view line = log.substr(from, end - from);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty()) {
      ++seen;
      if (const auto at = line.find("Exit to error:"); at != std::string_view::npos) return std::string(line.substr(at));
    }
    if (start == std::string_view::npos) break;
    end = start;
  }
  return std::nullopt;
}

std::optional<StatusMessage> poll_emulator(std::optional<EmulatorProcess>& held) {
  if (!held) return std::nullopt;
  auto ended = held->process.has_ended();
  if (ended && !*ended) return std::nullopt;
  // Emptied before the errors are looked at, so a failed question is reported once and not at
  // every poll. `done` keeps the process for its exit code.
  std::optional<EmulatorProcess> done = std::exchange(held, std::nullopt);
  if (!ended) return StatusMessage::error(ended.error());
  auto code = done->process.exit_code();
  if (!code) return StatusMessage::error(code.error());
  constexpr std::string_view STOPPED = "DOSBox stopped with an error. \"Show DOSBox log\" under Advanced says why.";
  if (done->classic) {
    // Only the end of the log matters; a long session writes a lot before it.
    constexpr std::size_t TAIL = 4096;
    const std::string log = platform::read_file(done->log).value_or("");
    // A log of 10,000 bytes is searched from byte 5,904, a shorter one from its start. A log that
    // can't be read counts as empty, which leaves the verdict to the exit code.
    if (auto error = classic_exit_error(std::string_view(log).substr(log.size() > TAIL ? log.size() - TAIL : 0)))
      return StatusMessage::error(fmt::format("{} {}", STOPPED, *error));
  }
  if (*code == 0) return StatusMessage::ok("Game closed. Farewell - may your road be safe.");
  return StatusMessage::error(std::string(STOPPED));
}

}  // namespace zor
