// Adds a game copy to a data folder as the launcher does, for the tests that kill an import
// part-way: zor_import_child DATA COPY FILES, where FILES holds the DOS programs of the runtime.
// Ends with 0 when the copy went in, else 1 with the status text on standard error.
#include <cstdio>

#include "core/settings.hpp"
#include "game/import.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
  using namespace zor;
  const auto args = platform::command_line_args(argc, argv);
  if (args.size() != 3) return 2;
  const platform::Path data_dir(args[0]);
  Settings settings = load_settings(data_dir);
  Runtime runtime = RuntimePaths{platform::Path(args[2]) / "dosbox", platform::Path(args[2])};
  GameContext game{data_dir, settings, runtime};
  const StatusMessage status = import_game_copy(game, platform::Path(args[1]));
  if (game.placed) {
    record_dos_programs(settings, *game.placed);
    (void)save_settings(data_dir, settings);
  }
  if (!status.is_error) return 0;
  std::fprintf(stderr, "%s\n", status.text.c_str());
  return 1;
}
