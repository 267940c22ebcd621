// Plays once as PLAY does, in a data folder the launcher has made, with the DOSBox Staging its
// payload carries, but with the paths DOSBox is given chosen as on a volume that keeps no short
// names: under Wine every path has one, so the launcher itself never takes that road there.
// Prints the status line at the start and at the end; exit code 0 for the farewell.
//   zor_play_without_short_names DATA_DIR DOSBOX FILES
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/settings.hpp"
#include "game/dosbox_dialect.hpp"
#include "game/emulator.hpp"

int main(int argc, char** argv) {
  using namespace zor;
  const auto args = platform::command_line_args(argc, argv);
  if (args.size() != 3) {
    std::fputs("usage: zor_play_without_short_names DATA_DIR DOSBOX FILES\n", stderr);
    return 2;
  }
  const platform::Path data_dir(args[0]);
  const Settings settings = load_settings(data_dir);
  // The payload's DOSBox is the current Staging, known without asking.
  Runtime runtime = RuntimePaths{platform::Path(args[1]), platform::Path(args[2]), false, {}, DosboxDialect{}};
  GameContext game{data_dir, settings, runtime};
  game.short_path = no_short_path;
  std::optional<EmulatorProcess> held;
  const StatusMessage started = run_emulator(game, held, false);
  std::printf("started: %s%s\n", started.is_error ? "error: " : "", started.text.c_str());
  std::fflush(stdout);
  if (!held) return 1;
  for (;;) {
    if (const auto ended = poll_emulator(held)) {
      std::printf("ended: %s%s\n", ended->is_error ? "error: " : "", ended->text.c_str());
      return ended->is_error ? 1 : 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}
