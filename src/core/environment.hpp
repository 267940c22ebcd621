#pragma once
// The launcher's four settings from the environment, read once at start and passed to whoever
// needs them, so a run keeps the values it started with.
#include <optional>

#include "platform/platform.hpp"

namespace zor {

struct Environment {
  std::optional<platform::OsString> data;         // ZOR_DATA: the data folder
  std::optional<platform::OsString> dosbox;       // ZOR_DOSBOX: the emulator program
  std::optional<platform::OsString> files;        // ZOR_FILES: the DOS programs' folder
  std::optional<platform::OsString> update_base;  // ZOR_UPDATE_BASE: the update server
};

// The variables as they are now; each one that exists is taken unchanged, even empty.
Environment read_environment();

}  // namespace zor
