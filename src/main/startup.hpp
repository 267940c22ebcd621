#pragma once
// The start-up sequence that runs once before the first frame. Each step is a small function
// so the window code extends the sequence without repeating it.
#include <optional>
#include <string>

#include "main/payload.hpp"
#include "main/settings.hpp"
#include "main/status.hpp"
#include "platform/platform.hpp"

namespace zor {

// What the entry point hands to the application builder.
struct LaunchContext {
  platform::Path data_dir;
  std::optional<platform::OsString> launch_arg;  // the first argument after the program name
};


struct StartupResult {
  platform::Path data_dir;
  Settings settings;
  // Every start-up message is a failure, so it always carries the error mark.
  StatusMessage status;
  Runtime runtime = fail("");
};

// Step 6: make the data folder with its parents.
void make_data_folder(const platform::Path& data_dir, StatusMessage& status);
// Step 7: remove what a self-update left behind. A swap that died between moving the installed
// program aside and moving the new one in is rolled back first, so the player keeps a launcher.
void clean_after_self_update(const platform::Path& data_dir);
// Step 9: load the settings and record this build's version when it is newer.
Settings load_startup_settings(const platform::Path& data_dir);

// Steps 6 to 13 in order; the window's application builder runs it before its first frame.
StartupResult run_startup(const LaunchContext& launch, const PayloadArchive& payload);

}  // namespace zor
