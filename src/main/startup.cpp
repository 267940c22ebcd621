/*
 * Prepares the data folder before the window's first frame, passing one path through every step.
 * The folder is made first because later steps work inside it, and leftovers of an update are
 * cleared before settings and runtime paths are resolved. The outcome is gathered in one
 * StartupResult.
 */
#include "main/startup.hpp"

#include <fmt/format.h>

#include "main/build_constants.hpp"
#include "main/data_folder.hpp"
#include "update/version.hpp"

namespace zor {

namespace fs = std::filesystem;

void make_data_folder(const platform::Path& data_dir, StatusMessage& status) {
  std::error_code ec;
  // An empty data folder means the current directory, which exists.
  if (data_dir.empty()) return;
  fs::create_directories(data_dir, ec);
  if (ec)
    status = StatusMessage::error(
        fmt::format("Can't make {}: {}", platform::display(data_dir), platform::error_text(ec)));
}

void clean_after_self_update(const platform::Path& data_dir) {
  std::error_code ec;
  const fs::path installed = installed_program_path(data_dir);
  const fs::path old = data_dir / platform::path_from_utf8(old_program_name());
  // Must precede the removals: if the installed program is missing, the old one takes its place,
  // and the last remove then finds nothing under the old name.
  if (!fs::exists(installed, ec) && fs::is_regular_file(old, ec)) fs::rename(old, installed, ec);
  fs::remove_all(data_dir / "update", ec);
  fs::remove(old, ec);
}

Settings load_startup_settings(const platform::Path& data_dir) {
  Settings settings = load_settings(data_dir);
  // The recorded version is only ever raised, so running an older build keeps the newer number.
  if (is_newer(LAUNCHER_VERSION, settings.launcher_version))
    settings.launcher_version = std::string(LAUNCHER_VERSION);
  return settings;
}

StartupResult run_startup(const LaunchContext& launch, const PayloadArchive& payload) {
  StartupResult r;
  r.data_dir = launch.data_dir;
  make_data_folder(r.data_dir, r.status);
  clean_after_self_update(r.data_dir);
  r.settings = load_startup_settings(r.data_dir);
  r.runtime = resolve_runtime_paths(r.data_dir, payload);
  save_settings(r.data_dir, r.settings);
  return r;
}

}  // namespace zor
