/*
 * Rebuilds the game folder from the stored "original" in three steps: read everything into memory,
 * write it out, then prepare the folder. The first step that fails ends the repair with its error
 * as the message.
 */
#include "game/repair.hpp"

#include <fmt/format.h>

#include "game/file_set.hpp"
#include "game/game_copy.hpp"
#include "game/game_folder.hpp"

namespace zor {
namespace {

[[nodiscard]] Result<FileSet> read_original(const platform::Path& folder) {
  FileSet files;
  auto read_one = [&](std::string_view name) -> Status {
    const platform::Path path = folder / platform::path_from_utf8(name);
    auto content = platform::read_file(path);
    if (!content) return fail(fmt::format("{}: {}", platform::display(path), content.error()));
    files[std::string(name)] = std::move(*content);
    return {};
  };
  for (auto name : REQUIRED_FILES)
    if (auto r = read_one(name); !r) return fail(r.error());
  // Needed like the others: store_copy writes a DISK.1 even when the player's copy had none.
  if (auto r = read_one(DISK1_NAME); !r) return fail(r.error());
  return files;
}

}  // namespace

StatusMessage repair_game_files(GameContext& game) {
  auto files = read_original(original_dir(game.data_dir));
  if (!files) return StatusMessage::error(files.error());
  if (auto r = write_file_set(*files, game_dir(game.data_dir)); !r) return StatusMessage::error(r.error());
  // Must follow the write, which has just put the player's own files over the prepared ones.
  if (auto r = prepare_game_folder(game, true); !r) return StatusMessage::error(r.error());
  return StatusMessage::ok("Game files put back as you added them.");
}

}  // namespace zor
