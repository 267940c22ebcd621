#include "core/launcher_swap.hpp"

#include <fmt/format.h>

#include "core/build_constants.hpp"
#include "core/data_folder.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

std::string stopped(std::string_view step) { return fmt::format("stopped after: {}", step); }

}  // namespace

std::string new_program_name() { return std::string("ZOR Ascendra.new") + std::string(EXE_SUFFIX); }
std::string old_program_name() { return std::string("ZOR Ascendra.old") + std::string(EXE_SUFFIX); }

Result<platform::Path> swap_in_launcher(const platform::Path& data_dir, std::string_view program,
                                        const SwapProbe& probe) {
  const auto keep_going = [&](std::string_view step) { return !probe || probe(step); };
  std::error_code ec;
  const platform::Path work = data_dir / "update";
  (void)platform::remove_tree(work);  // an interrupted update's leftover; making it afresh reports
  if (auto made = platform::create_folders(work); !made) return fail(made.error());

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
  std::error_code ec;
  const fs::path installed = installed_program_path(data_dir);
  const fs::path old = data_dir / platform::path_from_utf8(old_program_name());
  // When the old program cannot come back, the self-install after this copies the running one in.
  if (!fs::exists(installed, ec) && fs::is_regular_file(old, ec)) (void)platform::rename_replacing(old, installed);
  (void)platform::remove_tree(data_dir / "update");  // clean-up; the next start tries again
  fs::remove(old, ec);
}

}  // namespace zor
