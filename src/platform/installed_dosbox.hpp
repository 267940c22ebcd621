#pragma once
// A DOSBox the player installed themselves, found where the system's packages put it.
#include <vector>

#include "platform/platform.hpp"

namespace zor::platform {

// How to start an emulator: the program, then arguments of its own before DOSBox's (a Flatpak's
// "run" and app id).
struct DosboxCommand {
  Path program;
  std::vector<OsString> lead_args;
};

// Linux: "dosbox-staging" from absolute PATH entries, else the DOSBox Staging Flatpak (system or
// user installation, started through "flatpak run", with the data folder shared when it lies
// outside home), else "dosbox" from PATH. Windows has no such place: the launcher carries its
// own DOSBox, whose path `carried` names. The error is the player's message.
Result<DosboxCommand> find_installed_dosbox(const Path& data_dir, const Path& carried);

}  // namespace zor::platform
