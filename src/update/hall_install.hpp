#pragma once
// Puts a verified Hall-program release into the game folder (interface thread, no game running).
#include "core/settings.hpp"
#include "core/status.hpp"
#include "update/update_check.hpp"

namespace zor {

// Writes each changed file as "{name}.NEW" and renames it over the target, records every file's
// MD5 in `installed` and the version in `dos_version`, and saves the settings. On the first
// failure it stops: files moved so far stay, the settings are left as they were.
[[nodiscard]] StatusMessage install_hall_update(const platform::Path& data_dir, Settings& settings,
                                                const HallUpdate& update);

}  // namespace zor
