#pragma once
// What the game operations take from the application: they read and write nothing else, so
// the window only wires its buttons to them.
#include "core/payload.hpp"
#include "core/settings.hpp"
#include "platform/platform.hpp"

namespace zor {

struct GameContext {
  const platform::Path& data_dir;
  Settings& settings;
  Runtime& runtime;  // the emulator lookup and its dialect are kept for the run
};

}  // namespace zor
