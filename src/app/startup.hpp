#pragma once
// The start-up sequence that runs once before the first frame. Each step is a small function
// so the window code extends the sequence without repeating it.
#include <functional>
#include <optional>
#include <string>

#include "core/environment.hpp"
#include "core/payload.hpp"
#include "core/settings.hpp"
#include "core/status.hpp"
#include "platform/platform.hpp"
#include "core/channel.hpp"
#include "update/update_check.hpp"

namespace zor {

// What the entry point hands to the application builder.
struct LaunchContext {
  platform::Path data_dir;
  std::optional<platform::OsString> launch_arg;  // the first argument after the program name
  Environment env;                                // read once, by the entry point
};

// The two steps that reach outside the data folder: the program's own copy with its shortcuts,
// and the update check's worker. The program passes the real ones; tests pass stand-ins.
struct StartupServices {
  // (running program, data folder) -> a message for the status, or nothing.
  std::function<std::optional<std::string>(const platform::Path&, const platform::Path&)> self_install;
  // Starts the worker with the settings' dos_version; its report arrives on the receiver.
  std::function<Task<UpdateCheckReport>(std::string dos_version, std::string base)> start_update_check;
};

struct StartupResult {
  platform::Path data_dir;
  Settings settings;
  // Every start-up message is a failure, so it carries the error mark; an import of the launch
  // argument replaces it with its own message.
  StatusMessage status;
  Runtime runtime = fail("");
  // Starts the update check with the dos_version of the moment. The launcher calls it once its
  // window shows, so the check's work does not delay the first frame.
  std::function<Task<UpdateCheckReport>(std::string dos_version)> start_update_check;
  // The update server from the environment, for the check and the self-update alike.
  std::string update_base;
  // The copy named on the command line, imported once the launcher has recorded the settings.
  std::optional<platform::Path> launch_copy;
};

// Step 6: make the data folder with its parents.
void make_data_folder(const platform::Path& data_dir, StatusMessage& status);
// Step 8: install the running program and its shortcuts.
void install_self(const platform::Path& data_dir, const Result<platform::Path>& own_program,
                  const StartupServices& services, StatusMessage& status);
// Step 9: load the settings and raise their launcher version to this build's when it is newer
// (the launcher saves them).
Settings load_startup_settings(const platform::Path& data_dir);

// Steps 6 to 12 in order; the window's application builder runs it before its first frame, and
// the launcher built from its result saves the settings and imports the launch argument. Without
// services, nothing is installed and no update check starts.
StartupResult run_startup(const LaunchContext& launch, const PayloadArchive& payload,
                          const StartupServices& services = {});

}  // namespace zor
