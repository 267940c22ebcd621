#include "update/update_check.hpp"

#include <fmt/format.h>

#include "core/build_constants.hpp"
#include "core/dos_programs.hpp"
#include "core/version.hpp"
#include "update/sha256.hpp"

namespace zor {
namespace {

// A manifest that could be fetched and verified; absent ones and failures give nothing, the
// failures with their text in the error list.
std::optional<Manifest> checked_manifest(Agent& agent, std::string_view path, std::string_view magic,
                                         std::vector<std::string>& errors) {
  auto outcome = fetch_manifest(agent, path, magic);
  if (!outcome) {
    errors.push_back(std::move(outcome.error()));
    return std::nullopt;
  }
  return std::move(*outcome);
}

std::optional<LauncherOffer> launcher_offer(const Manifest& manifest, std::vector<std::string>& errors) {
  if (!is_newer(manifest.version, LAUNCHER_VERSION)) return std::nullopt;
  for (const ManifestEntry& entry : manifest.files) {
    if (entry.platform == PLATFORM_NAME) return LauncherOffer{manifest.version, entry};
  }
  errors.push_back(fmt::format("launcher {} has nothing for {}", manifest.version, PLATFORM_NAME));
  return std::nullopt;
}

// Every file is tried, so one run's log names every bad file, not just the first.
std::optional<HallUpdate> download_hall_release(Agent& agent, const Manifest& manifest,
                                                std::vector<std::string>& errors) {
  HallUpdate update{manifest.version, {}};
  bool complete = true;
  for (const ManifestEntry& entry : manifest.files) {
    const std::string path = fmt::format("release/{}", entry.name);
    auto bytes = fetch(agent, path, entry.size);
    if (!bytes) {
      errors.push_back(std::move(bytes.error()));
      complete = false;
    } else if (bytes->size() != entry.size || sha256_hex(*bytes) != entry.sha256) {
      errors.push_back(fmt::format("{}: doesn't match the manifest", path));
      complete = false;
    } else if (complete) {
      update.files.push_back({entry.name, std::move(*bytes)});
    }
  }
  if (!complete) return std::nullopt;
  return update;
}

}  // namespace

UpdateCheckReport run_update_check(Agent& agent, std::string_view dos_version) {
  // A data folder that has never been prepared records no version, yet the first preparation
  // puts this launcher's own programs there: an older Hall release would be a step back.
  if (dos_version.empty()) dos_version = BUILTIN_DOS_VERSION;
  UpdateCheckReport report;
  if (auto launcher = checked_manifest(agent, LAUNCHER_MANIFEST, LAUNCHER_MAGIC, report.errors))
    report.launcher_offer = launcher_offer(*launcher, report.errors);
  if (auto hall = checked_manifest(agent, HALL_MANIFEST, HALL_MAGIC, report.errors);
      hall && is_newer(hall->version, dos_version))
    report.hall_update = download_hall_release(agent, *hall, report.errors);
  return report;
}

UpdateCheckReport check_for_updates(StopToken stop, const std::string& dos_version, const std::string& base) {
  Agent agent = make_agent(std::move(stop), base);
  return run_update_check(agent, dos_version);
}

Task<UpdateCheckReport> start_update_check(std::string dos_version, std::string base) {
  return Task<UpdateCheckReport>::run([dos_version = std::move(dos_version), base = std::move(base)](StopToken stop) {
    return check_for_updates(std::move(stop), dos_version, base);
  });
}

}  // namespace zor
