#pragma once
// The update check: once per run a worker asks the update server for a newer launcher and a
// newer Hall program, downloads and verifies a Hall release at once, and reports back.
#include <optional>
#include <string>
#include <vector>

#include "update/channel.hpp"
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

// The whole check with the given client; blocks on the network, writes nothing to disk.
UpdateCheckReport run_update_check(Agent& agent, std::string_view dos_version);

// The worker's body: one check with a fresh client, one report on the channel.
void check_for_updates(Sender<UpdateCheckReport> report, std::string dos_version);

// Starts the worker on a detached thread; the receiving end is the window's `update_check`.
Receiver<UpdateCheckReport> start_update_check(std::string dos_version);

}  // namespace zor
