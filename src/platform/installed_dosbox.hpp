#pragma once
// A DOSBox the player installed themselves, found where the system's packages put it.
#include <vector>

#include "platform/platform.hpp"

namespace zor::platform {

// How to start an emulator: the program, and whether it is the DOSBox Staging Flatpak, started
// through "flatpak run" (its arguments come from flatpak_run_args).
struct DosboxCommand {
  Path program;
  bool flatpak = false;
};

// Linux: "dosbox-staging" from absolute PATH entries, else the DOSBox Staging Flatpak (system or
// user installation), else "dosbox" from PATH. Windows has no such place: the launcher carries
// its own DOSBox, whose path `carried` names. The error is the player's message. Looks only at
// files and folders.
[[nodiscard]] Result<DosboxCommand> find_installed_dosbox(const Path& carried);

// The arguments before DOSBox's own for the Flatpak: "run", the data folder shared with the
// sandbox when it lies outside home (made absolute; an empty one is the current folder), the
// app id.
std::vector<OsString> flatpak_run_args(const Path& data_dir);

}  // namespace zor::platform
