/*
 * Runs the start-up steps in a fixed order and gathers what they yield into one StartupResult for
 * the launcher. The data folder is made first because later steps install into it and load
 * settings from it. A step that fails leaves its message in one shared status and the sequence
 * goes on.
 */
#include "app/startup.hpp"

#include <fmt/format.h>

#include "core/build_constants.hpp"
#include "core/data_folder.hpp"
#include "core/launcher_swap.hpp"
#include "core/version.hpp"

namespace zor {

namespace fs = std::filesystem;

void make_data_folder(const platform::Path& data_dir, StatusMessage& status) {
  // An empty data folder means the current directory, which exists.
  if (data_dir.empty()) return;
  if (auto made = platform::create_folders(data_dir); !made)
    status = StatusMessage::error(fmt::format("Can't make {}: {}", platform::display(data_dir), made.error()));
}

void install_self(const platform::Path& data_dir, const Result<platform::Path>& own_program,
                  const StartupServices& services, StatusMessage& status) {
  if (!own_program) {
    status = StatusMessage::error(own_program.error());
    return;
  }
  if (!services.self_install) return;
  // This replaces a message from make_data_folder, so the later failure is the one shown.
  if (auto message = services.self_install(*own_program, data_dir)) status = StatusMessage::error(std::move(*message));
}

Settings load_startup_settings(const platform::Path& data_dir) {
  Settings settings = load_settings(data_dir);
  // The number is only ever raised: an older build keeps the newer one on record, which
  // handover_target compares with its own version.
  if (is_newer(LAUNCHER_VERSION, settings.launcher_version))
    settings.launcher_version = std::string(LAUNCHER_VERSION);
  return settings;
}

StartupResult run_startup(const LaunchContext& launch, const PayloadArchive& payload,
                          const StartupServices& services) {
  StartupResult r;
  r.data_dir = launch.data_dir;
  make_data_folder(r.data_dir, r.status);
  clean_after_self_update(r.data_dir);
  install_self(r.data_dir, platform::own_program_path(), services, r.status);
  r.settings = load_startup_settings(r.data_dir);
  r.runtime = resolve_runtime_paths(r.data_dir, payload, launch.env);
  r.update_base = update_base(launch.env.update_base);
  // Both values are captured by copy because the launcher calls this after run_startup has
  // returned; without a service the function stays empty.
  if (services.start_update_check)
    r.start_update_check = [start = services.start_update_check, base = r.update_base](std::string dos_version) {
      return start(std::move(dos_version), base);
    };
  if (launch.launch_arg) r.launch_copy = platform::Path(*launch.launch_arg);
  return r;
}

}  // namespace zor
