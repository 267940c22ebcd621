#pragma once
// Puts a verified Hall-program release into the game folder (interface thread, no game running).
#include <optional>

#include "core/settings.hpp"
#include "core/status.hpp"
#include "update/update_check.hpp"

namespace zor {

struct HallInstall {
  StatusMessage status;
  // Every file's MD5 and the release, for the settings; nothing when the install failed.
  std::optional<DosPrograms> placed;
};

// Writes each changed file as "{name}.NEW" and renames it over the target. On the first failure it
// stops: files moved so far stay, and the settings are to be left as they were.
[[nodiscard]] HallInstall install_hall_update(const platform::Path& data_dir, const Settings& settings,
                                            const HallUpdate& update);

}  // namespace zor
