#pragma once
// The launcher's four settings from the environment. The entry point reads them once and passes
// them down, so a run keeps the values it started with and nothing else reads them.
#include <optional>

#include "platform/platform.hpp"

namespace zor {

struct Environment {
  std::optional<platform::OsString> data;         // ZOR_DATA: the data folder
  std::optional<platform::OsString> dosbox;       // ZOR_DOSBOX: the emulator program
  std::optional<platform::OsString> files;        // ZOR_FILES: the DOS programs' folder
  std::optional<platform::OsString> update_base;  // ZOR_UPDATE_BASE: the update server
};

}  // namespace zor
