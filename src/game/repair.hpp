#pragma once
// Putting the game folder's copy of the player's files back from the untouched "original".
#include "game/game_context.hpp"
#include "core/status.hpp"

namespace zor {

// Reads the 30 stored files (nothing is written when one cannot be read), writes them into the
// game folder over their namesakes and prepares the game folder in forced mode.
[[nodiscard]] StatusMessage repair_game_files(GameContext& game);

}  // namespace zor
