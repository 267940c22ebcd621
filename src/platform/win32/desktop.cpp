#include "platform/desktop.hpp"

#include "platform/helper_programs.hpp"
#include "platform/win32/command_tail.hpp"

namespace zor::platform {

namespace fs = std::filesystem;

namespace {

// cmd expands %NAME% anywhere on its line, inside quotes too, so the folder's name never goes
// onto the line: cmd reads it from a variable of its own, and an expanded value is not expanded
// again. The quotes keep '&', '^' and spaces in the name literal.
constexpr std::string_view REMOVE_DIR_VARIABLE = "ZOR_REMOVE_DIR";
constexpr std::string_view REMOVE_COMMAND = "/C timeout /t 3 /nobreak >nul & rmdir /s /q \"%ZOR_REMOVE_DIR%\"";

}  // namespace

std::vector<Path> shortcut_places(std::string_view name) {
  const Path file = path_from_utf8(std::string(name) + ".lnk");
  std::vector<Path> list;
  // Windows can name a folder that is not there, such as a Desktop moved into OneDrive and not
  // yet synced. WScript.Shell cannot save into it, and a shortcut looked for there would be
  // missing at every start, so it is left out. The folders are the system's own and not made
  // here.
  const auto add_in = [&](const std::optional<Path>& folder) {
    std::error_code ec;
    if (folder && fs::is_directory(*folder, ec)) list.push_back(*folder / file);
  };
  add_in(known_folder(KnownFolder::Desktop));
  if (auto roaming = known_folder(KnownFolder::RoamingAppData))
    add_in(*roaming / "Microsoft" / "Windows" / "Start Menu" / "Programs");
  return list;
}

std::optional<Path> icon_theme_folder() { return std::nullopt; }

Status make_shortcuts(const std::vector<Path>& shortcuts, const Path& program, const Path& working_dir,
                      const AppNames&) {
  auto powershell = find_program("powershell");
  if (!powershell) return fail(powershell.error());
  const std::vector<OsString> args{L"-NoProfile", L"-NonInteractive", L"-Command",
                                   os_from_utf8(shortcut_script(shortcuts, program, working_dir))};
  auto code = run_and_wait(*powershell, args);
  if (!code) return fail(code.error());
  if (*code != 0) return fail("Couldn't make the shortcuts.");
  return {};
}

void schedule_removal(const Path& folder) {
  // The window closes right after, whatever happens: the removal has no one left to tell.
  if (auto cmd = find_program("cmd"))
    (void)start_with_command_tail(*cmd, os_from_utf8(REMOVE_COMMAND), REMOVE_DIR_VARIABLE, folder.native());
}

void show_in_file_manager(const Path& path) {
  // Absolute, so that a name starting with '/' is not taken for a switch.
  std::error_code ec;
  const Path absolute = fs::absolute(path, ec);
  if (ec) return;
  // The player sees whether it opened; these buttons leave the status line to the game.
  if (auto explorer = find_program("explorer")) (void)start_detached(*explorer, {absolute.native()});
}

}  // namespace zor::platform
