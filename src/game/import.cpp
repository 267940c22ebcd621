/*
 * Takes a player's copy through reading, checking and storing, each step running only when the one
 * before it succeeded. The whole copy is held in memory as a FileSet, so check_copy can judge it
 * before store_copy takes it over and writes it out. Errors travel up as text and become the
 * message that the player sees.
 */
#include "game/import.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <vector>

#include "game/copy_readers.hpp"
#include "core/digest.hpp"
#include "game/game_folder.hpp"

namespace zor {

Status check_copy(const FileSet& files, const DigestTable& table) {
  std::vector<std::string_view> missing;
  std::vector<std::string_view> different;
  for (const auto& entry : table) {
    const auto found = files.find(std::string(entry.name));
    if (found == files.end()) {
      missing.push_back(entry.name);
      continue;
    }
    const auto accepted = entry.accepted();
    // One file may have several accepted digests; matching one of them is enough.
    if (std::ranges::find(accepted, md5_hex(found->second)) == accepted.end())
      different.push_back(entry.name);
  }
  // A differing GAME.EXE ends the check with its own message, ahead of the two lists; a GAME.EXE
  // that is absent is listed under "Missing" instead.
  if (std::ranges::find(different, "GAME.EXE") != different.end())
    return fail(
        "This GAME.EXE isn't version 2.22. Grimholt Ascendra needs On Line Vellmark 2.22 (GAME.EXE "
        "of 439,000 bytes).");
  if (missing.empty() && different.empty()) return {};
  std::string message = "This copy isn't complete 2.22 game files.";
  if (!missing.empty()) message += fmt::format("\nMissing: {}", fmt::join(missing, ", "));
  if (!different.empty())
    message += fmt::format("\nDifferent from 2.22 (damaged or another version): {}", fmt::join(different, ", "));
  return fail(message);
}

Status store_copy(GameContext& game, FileSet files) {
  const std::string disk1_key(DISK1_NAME);
  // Taken out before the filter below, which keeps only names in REQUIRED_FILES, and put back
  // after it.
  auto disk1 = files.extract(disk1_key);
  std::erase_if(files, [](const auto& item) {
    return std::ranges::find(REQUIRED_FILES, item.first) == REQUIRED_FILES.end();
  });
  files[disk1_key] = disk1 ? std::move(disk1.mapped()) : std::string(DISK1_DEFAULT);
  // "original" goes first, so a failure here returns before the game folder is touched.
  if (auto r = write_file_set(files, original_dir(game.data_dir)); !r) return r;
  if (auto r = write_file_set(files, game_dir(game.data_dir)); !r) return r;
  return prepare_game_folder(game, true);
}

ImportOutcome import_copy(GameContext& game, const platform::Path& path) {
  auto files = read_game_copy(path);
  if (!files) return {StatusMessage::error(files.error())};
  if (auto r = check_copy(*files); !r) return {StatusMessage::error(r.error())};
  if (auto r = store_copy(game, std::move(*files)); !r) return {StatusMessage::error(r.error()), true};
  return {StatusMessage::ok("Your game files are in. Press Play!"), true};
}

StatusMessage import_game_copy(GameContext& game, const platform::Path& path) { return import_copy(game, path).status; }

}  // namespace zor
