#pragma once
// The launcher installs itself into the data folder with a Desktop and a Start-menu entry, and
// can remove everything it installed.
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace zor {

// Where the shortcuts go: the Desktop, then the Start menu (Windows: Programs folder of the
// roaming profile; Linux: $XDG_DATA_HOME/applications). Folders the system cannot name are left out.
std::vector<platform::Path> shortcut_list();

// Copies the running program over the installed one when they differ, and writes the shortcuts
// when the program was copied or one is missing. A message for the start-up status, or nothing.
std::optional<std::string> self_install(const platform::Path& running_program,
                                        const platform::Path& data_dir);
// The same with the shortcuts named by the caller.
std::optional<std::string> self_install(const platform::Path& running_program,
                                        const platform::Path& data_dir,
                                        const std::vector<platform::Path>& shortcuts);

// Writes every shortcut of the list, pointing at the installed program with the data folder as
// working folder. Blocks until done. A message, or nothing.
std::optional<std::string> make_shortcuts(const std::vector<platform::Path>& shortcuts,
                                          const platform::Path& installed_program,
                                          const platform::Path& data_dir);

// Deletes the shortcuts and starts the delayed deletion of the whole data folder. Never fails
// visibly; the caller closes the window right after.
void remove_everything(const platform::Path& data_dir);
void remove_everything(const platform::Path& data_dir, const std::vector<platform::Path>& shortcuts);

// Opens a folder in the file manager, or a file in the program the system associates with it.
void show_in_explorer(const platform::Path& path);

}  // namespace zor
