#include "update/self_update.hpp"

#include <fmt/format.h>

#include "core/build_constants.hpp"
#include "core/data_folder.hpp"
#include "update/sha256.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

std::string stopped(std::string_view step) { return fmt::format("stopped after: {}", step); }

}  // namespace

SelfUpdateOutcome swap_in_launcher(const platform::Path& data_dir, std::string_view program,
                                   const SwapProbe& probe) {
  const auto keep_going = [&](std::string_view step) { return !probe || probe(step); };
  std::error_code ec;
  const platform::Path work = data_dir / "update";
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  if (ec) return fail(platform::error_text(ec));

  const platform::Path installed = installed_program_path(data_dir);
  const platform::Path fresh = data_dir / platform::path_from_utf8(new_program_name());
  const platform::Path old = data_dir / platform::path_from_utf8(old_program_name());

  if (auto written = platform::write_file(fresh, program); !written) return fail(written.error());
  // The file must be startable where the system asks for that; Windows ignores the bits.
  fs::permissions(fresh, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  if (!keep_going("written")) return fail(stopped("written"));

  fs::remove(old, ec);
  if (!keep_going("old removed")) return fail(stopped("old removed"));

  const auto status = fs::status(installed, ec);
  if (!ec && fs::exists(status)) {
    fs::rename(installed, old, ec);
    if (ec) return fail(platform::error_text(ec));
  }
  if (!keep_going("moved aside")) return fail(stopped("moved aside"));

  fs::rename(fresh, installed, ec);
  if (ec) {
    const std::string text = platform::error_text(ec);
    std::error_code ignored;
    fs::rename(old, installed, ignored);
    return fail(text);
  }
  if (!keep_going("moved in")) return fail(stopped("moved in"));

  fs::remove_all(work, ec);
  return installed;
}

SelfUpdateOutcome run_launcher_update(Agent& agent, const LauncherOffer& offer,
                                      const platform::Path& data_dir, DownloadProgress& progress) {
  auto program = fetch(agent, offer.entry.name, offer.entry.size, &progress);
  if (!program) return fail(std::move(program.error()));
  if (program->size() != offer.entry.size || sha256_hex(*program) != offer.entry.sha256)
    return fail(fmt::format("The download doesn't match what {} signed - nothing was changed.", SITE));
  return swap_in_launcher(data_dir, *program);
}

SelfUpdateOutcome apply_launcher_update(std::stop_token stop, const LauncherOffer& offer,
                                        const platform::Path& data_dir, DownloadProgress& progress) {
  AgentOptions options;
  options.stop = std::move(stop);
  Agent agent = make_agent(options);
  return run_launcher_update(agent, offer, data_dir, progress);
}

std::uint64_t download_percent(std::uint64_t received, std::uint64_t size) {
  return received * 100 / (size == 0 ? 1 : size);
}

}  // namespace zor
