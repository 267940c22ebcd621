#pragma once
// What the game operations take from the application: they read and write nothing else, so
// the window only wires its buttons to them. They read the settings and hand back what changed
// in them; the launcher records it.
#include <optional>

#include "core/payload.hpp"
#include "core/settings.hpp"
#include "game/dosbox_dialect.hpp"
#include "platform/platform.hpp"

namespace zor {

struct GameContext {
  const platform::Path& data_dir;
  const Settings& settings;
  Runtime& runtime;  // the emulator lookup and its dialect are kept for the run
  // Set once the operation has put the DOS programs in place, whatever happens after.
  std::optional<DosPrograms> placed = std::nullopt;
  // For a game: the room on the screen the launcher is on, and where short names come from.
  std::optional<ScreenRoom> screen = std::nullopt;
  ShortPath short_path = platform::short_path;
};

}  // namespace zor
