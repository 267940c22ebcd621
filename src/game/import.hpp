#pragma once
// Adding a player's 2.22 copy: read it, check every file against the genuine digests, store it
// twice (the untouched "original" and the game folder) and prepare the game folder.
#include "game/digest_table.hpp"
#include "game/file_set.hpp"
#include "game/game_context.hpp"
#include "core/status.hpp"

namespace zor {

// Nothing when every required file matches; else the message naming what is wrong.
[[nodiscard]] Status check_copy(const FileSet& files, const DigestTable& table = build_digest_table());

// Writes an accepted copy (the 29 files and DISK.1, the 4-byte default when it has none) into
// "original" and the game folder, then prepares the game folder in forced mode.
[[nodiscard]] Status store_copy(GameContext& game, FileSet files);

// What an import came to, and whether it got as far as storing the copy: a failure from then on
// leaves "original" and the game folder part written, and the copy is not ready to play.
struct ImportOutcome {
  StatusMessage status;
  bool stored = false;  // storing began
};

// The whole import of a folder or .zip; nothing is written unless the copy is accepted.
[[nodiscard]] ImportOutcome import_copy(GameContext& game, const platform::Path& path);
// The same, its message only.
[[nodiscard]] StatusMessage import_game_copy(GameContext& game, const platform::Path& path);

}  // namespace zor
