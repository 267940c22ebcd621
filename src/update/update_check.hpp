#pragma once
// The update check: once per run a worker asks the update server for a newer launcher and a
// newer Hall program, downloads and verifies a Hall release at once, and reports back.
#include <optional>
#include <string>
#include <vector>

#include "core/task.hpp"
#include "update/http_client.hpp"
#include "update/manifest.hpp"

namespace zor {

struct LauncherOffer {
  std::string version;
  ManifestEntry entry;  // the program for this platform
};

struct HallFile {
  std::string name;
  std::string bytes;  // length and SHA-256 equal the manifest entry's
};

struct HallUpdate {
  std::string version;
  std::vector<HallFile> files;  // manifest order
};

struct UpdateCheckReport {
  // Launcher manifest first, then the Hall manifest, then the release files in manifest order.
  std::vector<std::string> errors;
  std::optional<LauncherOffer> launcher_offer;
  std::optional<HallUpdate> hall_update;
};

// The whole check with the given client; blocks on the network, writes nothing to disk. An empty
// dos_version counts as the version of the DOS programs this launcher carries.
UpdateCheckReport run_update_check(Agent& agent, std::string_view dos_version);

// The worker's body: one check with a fresh client that gives up when asked to stop.
UpdateCheckReport check_for_updates(StopToken stop, const std::string& dos_version, const std::string& base);

// Starts the worker; its owner takes the report or stops it.
Task<UpdateCheckReport> start_update_check(std::string dos_version, std::string base);

}  // namespace zor
