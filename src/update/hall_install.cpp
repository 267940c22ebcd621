/*
 * Brings the game folder's files to the release's bytes one by one and returns the checksums to
 * record, leaving the settings to the caller.
 */
#include "update/hall_install.hpp"

#include <fmt/format.h>

#include "core/digest.hpp"
#include "core/data_folder.hpp"

namespace zor {
namespace {

[[nodiscard]] Status put_in_place(const platform::Path& folder, const HallFile& file) {
  const platform::Path target = folder / platform::path_from_utf8(file.name);
  // A matching file is not rewritten; one that cannot be read goes on to be replaced.
  if (const auto current = platform::read_file(target); current && *current == file.bytes) return {};
  return platform::replace_file(target, file.bytes);
}

}  // namespace

HallInstall install_hall_update(const platform::Path& data_dir, const Settings& settings, const HallUpdate& update) {
  const platform::Path folder = game_dir(data_dir);
  // Working on a copy keeps the entries of files this release does not name.
  auto installed = settings.installed;
  for (const HallFile& file : update.files) {
    if (auto placed = put_in_place(folder, file); !placed)
      return {StatusMessage::error(
                  fmt::format("Couldn't update ZOR.COM: {}", fmt::format("{}: {}", file.name, placed.error()))),
              std::nullopt};
    installed[file.name] = md5_hex(file.bytes);
  }
  // Shows the version up to its first hyphen: "1.4-abc" gives "1.4", and one without a hyphen
  // stays whole.
  const std::string_view shown = std::string_view(update.version).substr(0, update.version.find('-'));
  return {StatusMessage::ok(fmt::format("The Hall program (ZOR.COM) is updated to {}.", shown)),
          DosPrograms{std::move(installed), update.version}};
}

}  // namespace zor
