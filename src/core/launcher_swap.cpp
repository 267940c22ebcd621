#include "core/launcher_swap.hpp"

#include <fmt/format.h>

#include <charconv>

#include "core/build_constants.hpp"
#include "core/data_folder.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

std::string stopped(std::string_view step) { return fmt::format("stopped after: {}", step); }

// A launcher other than this one that is swapping right now: its process id names a folder in
// "update" while its swap runs.
bool swap_running_elsewhere(const platform::Path& data_dir) {
  std::error_code ec;
  for (fs::directory_iterator it(data_dir / "update", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = platform::display(it->path().filename());
    std::uint32_t id = 0;
    const auto [rest, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (error != std::errc() || rest != name.data() + name.size()) continue;
    if (id != platform::own_process_id() && platform::process_alive(id)) return true;
  }
  return false;
}

}  // namespace

std::string new_program_name() { return std::string("ZOR Ascendra.new") + std::string(EXE_SUFFIX); }
std::string old_program_name() { return std::string("ZOR Ascendra.old") + std::string(EXE_SUFFIX); }

Result<platform::Path> swap_in_launcher(const platform::Path& data_dir, std::string_view program,
                                        const SwapProbe& probe) {
  const auto keep_going = [&](std::string_view step) { return !probe || probe(step); };
  std::error_code ec;
  const platform::Path work = data_dir / "update";
  (void)platform::remove_tree(work);  // an interrupted update's leftover; making it afresh reports
  // Named by this launcher while the swap runs: another one starting meanwhile leaves it be.
  if (auto made = platform::create_folders(work / std::to_string(platform::own_process_id())); !made)
    return fail(made.error());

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
    if (auto moved = platform::rename_replacing(installed, old); !moved) return fail(moved.error());
  }
  if (!keep_going("moved aside")) return fail(stopped("moved aside"));

  if (auto moved = platform::rename_replacing(fresh, installed); !moved) {
    // The move-in's text is the one to tell; a failed move back is done again at the next start.
    (void)platform::rename_replacing(old, installed);
    return fail(moved.error());
  }
  if (!keep_going("moved in")) return fail(stopped("moved in"));

  (void)platform::remove_tree(work);  // clean-up; every start removes it again
  return installed;
}

void clean_after_self_update(const platform::Path& data_dir) {
  // Mid-swap, the new program, the old one and a missing installed one are that swap's work, not
  // leftovers; the first start after it cleans up.
  if (swap_running_elsewhere(data_dir)) return;
  std::error_code ec;
  const fs::path installed = installed_program_path(data_dir);
  const fs::path old = data_dir / platform::path_from_utf8(old_program_name());
  // When the old program cannot come back, the self-install after this copies the running one in.
  if (!fs::exists(installed, ec) && fs::is_regular_file(old, ec)) (void)platform::rename_replacing(old, installed);
  (void)platform::remove_tree(data_dir / "update");  // clean-up; the next start tries again
  fs::remove(old, ec);
  // A download whose swap stopped before moving it in. Every start runs the installed program,
  // never this one, and the next update downloads it again.
  fs::remove(data_dir / platform::path_from_utf8(new_program_name()), ec);
}

}  // namespace zor
