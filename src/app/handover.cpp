/*
 * Decides whether the installed launcher should run in place of this one and starts it if so,
 * while any failed check or start leaves the running program in charge.
 */
#include "app/handover.hpp"

#include "core/build_constants.hpp"
#include "core/data_folder.hpp"
#include "core/settings.hpp"
#include "core/version.hpp"

namespace zor {

std::optional<platform::Path> handover_target(const platform::Path& data_dir,
                                              const Result<platform::Path>& own_program) {
  if (!own_program) return std::nullopt;
  const auto own = platform::canonical(*own_program);
  if (!own) return std::nullopt;
  const auto installed = installed_program_path(data_dir);
  // Without this, an installed program older than the recorded version would start itself over and
  // over.
  if (same_program(*own, installed)) return std::nullopt;
  // With an error code passed in, a failed lookup gives false instead of an exception.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(installed, ec)) return std::nullopt;
  const Settings settings = load_settings(data_dir);
  if (!is_newer(settings.launcher_version, LAUNCHER_VERSION)) return std::nullopt;
  return installed;
}

bool hand_over(const platform::Path& data_dir, const std::vector<platform::OsString>& args) {
  const auto target = handover_target(data_dir, platform::own_program_path());
  if (!target) return false;
  return platform::start_detached(*target, args).has_value();
}

}  // namespace zor
