#include "app/self_install.hpp"

#include <algorithm>

#include "core/build_constants.hpp"
#include "core/data_folder.hpp"
#include "app/shortcut_texts.hpp"
#include "platform/file_copy.hpp"
#include "platform/helper_programs.hpp"

namespace zor {

namespace fs = std::filesystem;

namespace {

bool is_missing(const platform::Path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  return ec || !fs::exists(status);
}

#ifdef _WIN32
// cmd expands %NAME% anywhere on its line, inside quotes too, so the folder's name never goes
// onto the line: cmd reads it from a variable of its own, and an expanded value is not expanded
// again. The quotes keep '&', '^' and spaces in the name literal.
constexpr std::string_view REMOVE_DIR_VARIABLE = "ZOR_REMOVE_DIR";
constexpr std::string_view REMOVE_COMMAND =
    "/C timeout /t 3 /nobreak >nul & rmdir /s /q \"%ZOR_REMOVE_DIR%\"";
#else
// The folder is the script's own argument, so no character of its name reaches the shell's parser.
constexpr std::string_view REMOVE_SCRIPT = "sleep 3; rm -rf -- \"$1\"";
#endif

}  // namespace

std::vector<platform::Path> shortcut_list() {
  const platform::Path name = platform::path_from_utf8(shortcut_file_name());
  std::vector<platform::Path> list;
  if (auto desktop = platform::known_folder(platform::KnownFolder::Desktop)) {
    // Linux names a Desktop folder for every account, but many have none; an entry is only
    // made in one that exists.
    std::error_code ec;
    if (PLATFORM_NAME == "windows" || fs::is_directory(*desktop, ec)) list.push_back(*desktop / name);
  }
  if (auto roaming = platform::known_folder(platform::KnownFolder::RoamingAppData)) {
    if (PLATFORM_NAME == "windows")
      list.push_back(*roaming / "Microsoft" / "Windows" / "Start Menu" / "Programs" / name);
    else
      list.push_back(*roaming / "applications" / name);
  }
  return list;
}

std::vector<IconFile> icon_file_list() {
#ifdef _WIN32
  return {};
#else
  if (auto data_home = platform::known_folder(platform::KnownFolder::RoamingAppData))
    return icon_files(*data_home);
  return {};
#endif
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
  if (same_program(running_program, installed)) {
    // A missing icon counts too: entries written before they named one get it this way.
    const bool complete =
        std::ranges::none_of(shortcuts, is_missing) &&
        std::ranges::none_of(icons, is_missing, &IconFile::path);
    if (complete) return std::nullopt;
    return make_shortcuts(shortcuts, icons, installed, data_dir);
  }
  std::error_code ec;
  // An empty data folder is the current directory, which exists.
  if (!data_dir.empty()) {
    fs::create_directories(data_dir, ec);
    if (ec) return platform::error_text(ec);
  }
  // A copy that fails, say because the installed program is running or the disk is full,
  // leaves the old one whole.
  (void)platform::copy_file_replacing(running_program, installed);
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
#ifdef _WIN32
  (void)icons;
  auto powershell = platform::find_program("powershell");
  if (!powershell) return powershell.error();
  const std::vector<platform::OsString> args{
      L"-NoProfile", L"-NonInteractive", L"-Command",
      platform::os_from_utf8(shortcut_script(shortcuts, target, folder))};
  auto code = platform::run_and_wait(*powershell, args);
  if (!code) return code.error();
  if (*code != 0) return "Couldn't make the shortcuts.";
  return std::nullopt;
#else
  // Icons first, so an entry that shows up has its icon already.
  (void)write_icon_files(icons);
  const std::string entry = desktop_entry(target, folder);
  bool failed = false;
  for (const auto& shortcut : shortcuts) {
    fs::create_directories(shortcut.parent_path(), ec);
    if (!platform::write_file(shortcut, entry)) {
      failed = true;
      continue;
    }
    // Desktops start only entries that are marked executable.
    fs::permissions(shortcut, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
    if (ec) failed = true;
  }
  if (failed) return "Couldn't make the shortcuts.";
  return std::nullopt;
#endif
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
  // The deletion waits three seconds for the launcher to exit and free its files.
#ifdef _WIN32
  if (auto cmd = platform::find_program("cmd"))
    (void)platform::start_with_command_tail(*cmd, platform::os_from_utf8(REMOVE_COMMAND),
                                            REMOVE_DIR_VARIABLE, data_dir.native());
#else
  (void)platform::start_detached("/bin/sh", {"-c", std::string(REMOVE_SCRIPT), "sh", data_dir.native()});
#endif
}

void show_in_explorer(const platform::Path& path) {
  // Absolute, so that a name starting with '-' or '/' is not taken for an option.
  std::error_code ec;
  const platform::Path absolute = fs::absolute(path, ec);
  if (ec) return;
  const auto opener = platform::find_program(PLATFORM_NAME == "windows" ? "explorer" : "xdg-open");
  if (opener) (void)platform::start_detached(*opener, {absolute.native()});
}

}  // namespace zor
