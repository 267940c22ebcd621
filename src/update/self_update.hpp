#pragma once
// The launcher's self-update: download the offered program, check it against the signed
// launcher manifest, and swap it in for the installed program in the data folder.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/channel.hpp"
#include "core/launcher_swap.hpp"
#include "update/http_client.hpp"
#include "update/update_check.hpp"

namespace zor {

// The installed program's path after a swap, or the text the player is shown after
// "The update didn't work: ".
using SelfUpdateOutcome = Result<platform::Path>;

// Download, check and swap with the given client; nothing is written unless the download
// matches the offer's size and digest.
[[nodiscard]] SelfUpdateOutcome run_launcher_update(Agent& agent, const LauncherOffer& offer,
                                                    const platform::Path& data_dir, DownloadProgress& progress);

// The worker's body: one update with a fresh client that gives up when asked to stop; a stop
// during the download writes nothing.
[[nodiscard]] SelfUpdateOutcome apply_launcher_update(StopToken stop, const LauncherOffer& offer,
                                                      const platform::Path& data_dir, DownloadProgress& progress,
                                                      const std::string& base);

// Received bytes as a whole percentage of the declared size (a size of 0 counts as 1); can
// pass 100 for a moment when a server sends more than declared.
std::uint64_t download_percent(std::uint64_t received, std::uint64_t size);

}  // namespace zor
