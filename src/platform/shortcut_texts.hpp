#pragma once
// The texts that make shortcuts: the PowerShell script on Windows and the desktop entry on
// Linux. Built from paths alone, so what reaches another program's parser is checked here.
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace zor::platform {

// What a shortcut shows and how the desktop knows the program: its name in menus, and the id that
// names its icon and its window's class.
struct AppNames {
  std::string_view name;
  std::string_view id;
};

// The path as displayed, between single quotes, with every quote character doubled. PowerShell
// takes the typographic single quotes (U+2018 to U+201B) for quotes too, so they are doubled
// as well and a path holding one cannot end the string early.
std::string powershell_string(const Path& path);

// "$w = New-Object -ComObject WScript.Shell;" and then, for each shortcut in order, the lines
// that write it with the installed program as target and the data folder as working folder.
std::string shortcut_script(const std::vector<Path>& shortcuts,
                            const Path& installed_program,
                            const Path& data_dir);

// A desktop entry starting the installed program in the data folder. Exec holds the program as
// one quoted argument and Path the folder, both escaped for the entry's own parser; "%f" hands
// over a game copy dropped on the entry. Icon names the window icon in the icon theme and
// StartupWMClass the window's X11 class (APP_ID both), so the running window joins its entry.
std::string desktop_entry(const Path& installed_program, const Path& data_dir, const AppNames& names);

}  // namespace zor::platform
