#include "app/self_install.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/build_constants.hpp"
#include "core/data_folder.hpp"
#include "platform/desktop.hpp"
#include "platform/file_copy.hpp"

namespace zor {

namespace fs = std::filesystem;

namespace {

bool is_missing(const platform::Path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  return ec || !fs::exists(status);
}

constexpr platform::AppNames NAMES{APP_NAME, APP_ID};

}  // namespace

std::vector<platform::Path> shortcut_list() { return platform::shortcut_places(APP_NAME); }

std::vector<IconFile> icon_file_list() {
  auto theme = platform::icon_theme_folder();
  if (!theme) return {};
  return icon_files(*theme);
}

std::optional<std::string> self_install(const platform::Path& running_program,
                                        const platform::Path& data_dir) {
  return self_install(running_program, data_dir, shortcut_list(), icon_file_list());
}

std::optional<std::string> self_install(const platform::Path& running_program,
                                        const platform::Path& data_dir,
                                        const std::vector<platform::Path>& shortcuts,
                                        const std::vector<IconFile>& icons) {
  const platform::Path installed = installed_program_path(data_dir);
  if (!is_missing(installed) && same_program(running_program, installed)) {
    // A missing icon counts too: entries written before they named one get it this way.
    const bool complete =
        std::ranges::none_of(shortcuts, is_missing) &&
        std::ranges::none_of(icons, is_missing, &IconFile::path);
    if (complete) return std::nullopt;
    return make_shortcuts(shortcuts, icons, installed, data_dir);
  }
  // An empty data folder is the current directory, which exists.
  if (!data_dir.empty()) {
    if (auto made = platform::create_folders(data_dir); !made) return made.error();
  }
  // A copy that fails, say because the installed program is running or the disk is full,
  // leaves the old one whole, and the shortcuts lead there. With none there, no shortcut may
  // lead nowhere.
  if (auto copied = platform::copy_file_replacing(running_program, installed); !copied && is_missing(installed))
    return fmt::format("Couldn't install ZOR Ascendra in {}: {}", platform::display(data_dir), copied.error());
  return make_shortcuts(shortcuts, icons, installed, data_dir);
}

std::optional<std::string> make_shortcuts(const std::vector<platform::Path>& shortcuts,
                                          const std::vector<IconFile>& icons,
                                          const platform::Path& installed_program,
                                          const platform::Path& data_dir) {
  // A shortcut is opened from anywhere, so it names both places absolutely even when the data
  // folder was given as a relative path.
  std::error_code ec;
  const platform::Path target = fs::absolute(installed_program, ec);
  const platform::Path folder = fs::absolute(data_dir, ec);
  // Icons first, so an entry that shows up has its icon already. One that cannot be written
  // leaves the entries working, so it goes unreported.
  (void)write_icon_files(icons);
  if (auto made = platform::make_shortcuts(shortcuts, target, folder, NAMES); !made) return made.error();
  return std::nullopt;
}

void remove_everything(const platform::Path& data_dir) {
  remove_everything(data_dir, shortcut_list(), icon_file_list());
}

void remove_everything(const platform::Path& data_dir, const std::vector<platform::Path>& shortcuts,
                       const std::vector<IconFile>& icons) {
  std::error_code ec;
  for (const auto& shortcut : shortcuts) fs::remove(shortcut, ec);
  // The theme's folders are shared with other programs' icons: only the files go.
  for (const auto& icon : icons) fs::remove(icon.path, ec);
  // The deletion waits for the launcher to exit and free its files.
  platform::schedule_removal(data_dir);
}

}  // namespace zor
