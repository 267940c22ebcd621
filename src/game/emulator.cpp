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

StatusMessage run_emulator(GameContext& game, std::optional<EmulatorProcess>& held, bool setup) {
  // DOSBox runs in the data folder, so a relative data folder (ZOR_DATA) would be looked up
  // below itself: it is given absolute paths. An empty one is the current folder, which
  // absolute() does not make of it.
  std::error_code ec;
  platform::Path data_dir = game.data_dir.empty() ? std::filesystem::current_path(ec)
                                                  : std::filesystem::absolute(game.data_dir, ec);
  if (ec) data_dir = game.data_dir;
  if (game.runtime) {
    // A DOSBox installed or removed since start-up counts: look again when ours has gone.
    RuntimePaths& runtime = *game.runtime;
    if (runtime.emulator.empty() || !std::filesystem::is_regular_file(runtime.emulator, ec))
      find_emulator(runtime, data_dir);
    if (runtime.emulator.empty()) return StatusMessage::error(runtime.emulator_missing);
  }
  if (auto r = prepare_game_folder(game, false); !r) return StatusMessage::error(r.error());
  RuntimePaths& runtime = *game.runtime;
  if (!runtime.dialect)
    runtime.dialect = probe_dialect(runtime, data_dir / "dosbox.log", data_dir, DIALECT_PROBE_LIMIT);
  const DosboxDialect dialect = *runtime.dialect;

  auto config = dialect_config(dialect, game.settings, data_dir / "game", setup);
  if (!config) return StatusMessage::error(config.error());
  const platform::Path config_path = dialect_config_path(dialect, data_dir);
  if (auto w = platform::write_file(config_path, *config); !w) return StatusMessage::error(w.error());

  auto log = platform::ChildLog::create(data_dir / "dosbox.log");
  if (!log) return StatusMessage::error(log.error());
  auto streams = platform::ChildStreams::into(*log);
  if (!streams) return StatusMessage::error(streams.error());
  std::vector<platform::OsString> args = runtime.emulator_lead;
  std::ranges::move(dialect_args(dialect, config_path), std::back_inserter(args));
  auto process = platform::Process::start(runtime.emulator, args, data_dir, *streams);
  if (!process) return StatusMessage::error(fmt::format("Couldn't start DOSBox: {}", process.error()));

  held.reset();
  held.emplace(EmulatorProcess{std::move(*process)});
  return StatusMessage::ok(setup ? "Setup is open: S saves, Esc closes it."
                                 : "Playing. Close the game window or leave the Hall to come back here.");
}

std::optional<StatusMessage> poll_emulator(std::optional<EmulatorProcess>& held) {
  if (!held) return std::nullopt;
  auto ended = held->process.has_ended();
  if (ended && !*ended) return std::nullopt;
  std::optional<EmulatorProcess> done = std::exchange(held, std::nullopt);
  if (!ended) return StatusMessage::error(ended.error());
  auto code = done->process.exit_code();
  if (!code) return StatusMessage::error(code.error());
  if (*code == 0) return StatusMessage::ok("Game closed. Farewell - may your road be safe.");
  return StatusMessage::error("DOSBox stopped with an error. \"Show DOSBox log\" under Advanced says why.");
}

}  // namespace zor
