#include "platform/desktop.hpp"

#include "platform/helper_programs.hpp"

namespace zor::platform {

namespace fs = std::filesystem;

namespace {

// The folder is the script's own argument, so no character of its name reaches the shell's parser.
constexpr std::string_view REMOVE_SCRIPT = "sleep 3; rm -rf -- \"$1\"";

}  // namespace

std::vector<Path> shortcut_places(std::string_view name) {
  const Path file = path_from_utf8(std::string(name) + ".desktop");
  std::vector<Path> list;
  // Every account has a Desktop folder name, but many have no such folder: an entry is only
  // made in one that exists.
  std::error_code ec;
  if (auto desktop = known_folder(KnownFolder::Desktop); desktop && fs::is_directory(*desktop, ec))
    list.push_back(*desktop / file);
  if (auto data_home = known_folder(KnownFolder::RoamingAppData)) list.push_back(*data_home / "applications" / file);
  return list;
}

std::optional<Path> icon_theme_folder() {
  if (auto data_home = known_folder(KnownFolder::RoamingAppData)) return *data_home / "icons" / "hicolor";
  return std::nullopt;
}

Status make_shortcuts(const std::vector<Path>& shortcuts, const Path& program, const Path& working_dir,
                      const AppNames& names) {
  const std::string entry = desktop_entry(program, working_dir, names);
  bool failed = false;
  std::error_code ec;
  for (const auto& shortcut : shortcuts) {
    fs::create_directories(shortcut.parent_path(), ec);
    if (!write_file(shortcut, entry)) {
      failed = true;
      continue;
    }
    // Desktops start only entries that are marked executable.
    fs::permissions(shortcut, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
    if (ec) failed = true;
  }
  if (failed) return fail("Couldn't make the shortcuts.");
  return {};
}

void schedule_removal(const Path& folder) {
  // The window closes right after, whatever happens: the removal has no one left to tell.
  (void)start_detached("/bin/sh", {"-c", std::string(REMOVE_SCRIPT), "sh", folder.native()});
}

void show_in_file_manager(const Path& path) {
  // Absolute, so that a name starting with '-' is not taken for an option.
  std::error_code ec;
  const Path absolute = fs::absolute(path, ec);
  if (ec) return;
  // The player sees whether it opened; these buttons leave the status line to the game.
  if (auto opener = find_program("xdg-open")) (void)start_detached(*opener, {absolute.native()});
}

}  // namespace zor::platform
