/*
 * Fetches the offered launcher into memory, compares it with the signed manifest entry and only
 * then hands it to the swap, so a failed or stopped download never reaches the disk.
 */
#include "update/self_update.hpp"

#include <fmt/format.h>

#include "core/build_constants.hpp"
#include "core/launcher_swap.hpp"
#include "update/sha256.hpp"

namespace zor {
SelfUpdateOutcome run_launcher_update(Agent& agent, const LauncherOffer& offer,
                                      const platform::Path& data_dir, DownloadProgress& progress) {
  auto program = fetch(agent, offer.entry.name, offer.entry.size, &progress);
  if (!program) return fail(std::move(program.error()));
  // The fetch already refuses a body longer than the offered size, so the size test catches a
  // short one.
  if (program->size() != offer.entry.size || sha256_hex(*program) != offer.entry.sha256)
    return fail(fmt::format("The download doesn't match what {} signed - nothing was changed.", SITE));
  return swap_in_launcher(data_dir, *program);
}

SelfUpdateOutcome apply_launcher_update(StopToken stop, const LauncherOffer& offer,
                                        const platform::Path& data_dir, DownloadProgress& progress,
                                        const std::string& base) {
  Agent agent = make_agent(std::move(stop), base);
  return run_launcher_update(agent, offer, data_dir, progress);
}

std::uint64_t download_percent(std::uint64_t received, std::uint64_t size) {
  // Multiplying first keeps the fraction: 50 of 200 gives 5000 / 200 = 25, where 50 / 200 would
  // give 0.
  return received * 100 / (size == 0 ? 1 : size);
}

}  // namespace zor
