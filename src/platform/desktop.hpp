#pragma once
// The launcher's place on the desktop: its shortcuts, the deletion of its folder once it has
// exited, and opening files and folders as the desktop does. One signature, a body per system.
#include <optional>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "platform/shortcut_texts.hpp"

namespace zor::platform {

// Where the shortcuts go, Desktop first. Windows: "{name}.lnk" on the Desktop and in the Start
// menu's Programs folder, each only when that folder is there. Linux: "{name}.desktop" on the
// Desktop when the account has one, and in $XDG_DATA_HOME/applications (made when missing).
// Folders the system cannot name are left out.
std::vector<Path> shortcut_places(std::string_view name);

// The icon theme folder where desktop entries find the icon they name (Linux: hicolor in the
// data home). None on Windows, whose shortcuts show their program file's icon.
std::optional<Path> icon_theme_folder();

// Writes every shortcut, pointing at the program with `working_dir` as its working folder, and
// blocks until done. Windows: PowerShell through WScript.Shell; Linux: executable desktop entries.
[[nodiscard]] Status make_shortcuts(const std::vector<Path>& shortcuts, const Path& program, const Path& working_dir,
                                    const AppNames& names);

// Deletes the folder with all it holds three seconds from now, when the launcher has exited.
// Nothing of its name reaches a command parser. Fire and forget.
void schedule_removal(const Path& folder);

// Opens a folder in the file manager, or a file in the program the system associates with it.
void show_in_file_manager(const Path& path);

}  // namespace zor::platform
