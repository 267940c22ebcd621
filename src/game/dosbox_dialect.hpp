#pragma once
// Which DOSBox the launcher drives, and the configuration and command line each one takes.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/payload.hpp"
#include "core/settings.hpp"

namespace zor {

// From what `dosbox --version` printed: "dosbox-staging, version 0.82.0" is Staging 0.82,
// "DOSBox version 0.74-3" classic DOSBox; anything else counts as Staging 0.83.
DosboxDialect dialect_from_version_text(std::string_view text);

// Staging before 0.83 knows older names for some keys.
bool uses_old_staging_keys(const DosboxDialect& dialect);

// Asks the program what it is, its output going to `scratch` (emptied; dosbox.log, which the run
// empties again). A program that gives no answer within `limit` is stopped and counts as Staging.
DosboxDialect probe_dialect(const RuntimePaths& runtime, const platform::Path& scratch,
                            const platform::Path& working_dir, std::chrono::milliseconds limit);

// The configuration for one run in the dialect's words, and the file it goes into.
Result<std::string> dialect_config(const DosboxDialect& dialect, const Settings& settings,
                                   const platform::Path& game_root, bool setup);
platform::Path dialect_config_path(const DosboxDialect& dialect, const platform::Path& data_dir);

// DOSBox's own arguments for that configuration file.
std::vector<platform::OsString> dialect_args(const DosboxDialect& dialect, const platform::Path& config_path);

}  // namespace zor
