#pragma once
// Reading a player's game copy, a folder or a .zip, into memory. Nothing is written.
#include "game/file_set.hpp"
#include "platform/platform.hpp"
#include "platform/result.hpp"

namespace zor {

// The folder itself when it holds an entry named GAME.EXE (any case, any kind), else the first
// such folder found depth levels below it, visiting entries in the order the system lists them.
// Entries that cannot be read are passed over (with libstdc++; elsewhere the listing ends there).
[[nodiscard]] Result<platform::Path> find_game_folder(const platform::Path& folder, int depth);

// The known files lying directly in the folder (links count as their targets).
[[nodiscard]] Result<FileSet> read_folder_copy(const platform::Path& folder);

// The known files next to the archive's GAME.EXE entry (the one with the shortest name). Folders
// split at "/" or "\" and match in any case; names that climb out or are absolute are passed over.
[[nodiscard]] Result<FileSet> read_zip_copy(const platform::Path& file);

// A folder (searched three levels deep) or a file ending in .zip (any case).
[[nodiscard]] Result<FileSet> read_game_copy(const platform::Path& path);

}  // namespace zor
